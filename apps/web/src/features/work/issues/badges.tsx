// Small marks shared by the issue list, the issue page and the board.
import FolderGit2 from "lucide-solid/icons/folder-git-2";
import GitPullRequest from "lucide-solid/icons/git-pull-request";
import type { GitHubMirror } from "../../../core/records";
import { mirrorTone, mirrorTooltip } from "../../integrations/github/mirror-rules";
import { safeHref } from "../project/sidebar-rules";
import "./issue.css";

/**
 * Marks a record mirrored from a linked repository, with its number and state there, and opens
 * it there in a new tab. The click stops at the badge, so the row or card around it stays put.
 */
export function MirrorBadge(props: { mirror: GitHubMirror }) {
  return (
    <a
      class={`mirror-badge mirror-${mirrorTone(props.mirror.state)}`}
      href={safeHref(props.mirror.url)}
      target="_blank"
      rel="noopener noreferrer"
      title={mirrorTooltip(props.mirror)}
      on:click={(event) => event.stopPropagation()}
    >
      {props.mirror.kind === "pr" ? (
        <GitPullRequest size={12} aria-hidden="true" />
      ) : (
        <FolderGit2 size={12} aria-hidden="true" />
      )}
      <span>#{props.mirror.number}</span>
      <span>{props.mirror.state}</span>
    </a>
  );
}
