// The reply bar: whom the next message answers, with a way to cancel.
import Reply from "lucide-solid/icons/reply";
import X from "lucide-solid/icons/x";
import { authorColor, nameInk } from "../../../core/display";
import { plainPreview } from "../../../core/preview";
import type { Message } from "../../../core/records";
import { RenderedText } from "../render/RenderedText";
import { REPLY_PREVIEW_LENGTH } from "./logic";

/** The preview text of a reply target: its plain preview cut short, or "(attachment)". */
export function replyPreview(body: string): string {
  return plainPreview(body).slice(0, REPLY_PREVIEW_LENGTH) || "(attachment)";
}

export function ReplyBar(props: {
  target: Message;
  projectId: string;
  colorOf?: (name: string) => string;
  onCancel(): void;
}) {
  const name = () => props.target.author?.name ?? "";
  const color = () => (props.colorOf ?? authorColor)(name());
  return (
    <div class="composer-reply">
      <Reply size={14} aria-hidden="true" class="composer-reply-icon" />
      <span class="composer-reply-label">Replying to</span>
      <span class="composer-reply-author" style={{ color: nameInk(color()) }}>
        {name()}
      </span>
      <RenderedText
        class="composer-reply-preview"
        text={replyPreview(props.target.body ?? "")}
        projectId={props.projectId}
      />
      <button
        type="button"
        class="composer-reply-cancel"
        aria-label="Cancel reply"
        title="Cancel reply"
        onClick={() => props.onCancel()}
      >
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
