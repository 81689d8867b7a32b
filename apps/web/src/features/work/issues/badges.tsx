// Small marks shared by the issue list, the issue page and the board.
import type { GitHubMirror } from "../../../core/records";
import { safeHref } from "../project/sidebar-rules";

/** Marks a record mirrored from the linked repository, linking to it there. */
export function MirrorBadge(props: { mirror: GitHubMirror }) {
  const text = () => `${props.mirror.repo}#${props.mirror.number}`;
  return (
    <a
      class="mirror-badge"
      href={safeHref(props.mirror.url)}
      target="_blank"
      rel="noopener noreferrer"
      title={`Mirrored from ${text()}`}
    >
      GitHub · #{props.mirror.number}
    </a>
  );
}
