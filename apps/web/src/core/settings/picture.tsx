// The avatar and workspace icon of the settings page: the picture, a download link to it and a
// file chooser for a new one.
import Download from "lucide-solid/icons/download";
import { Show } from "solid-js";
import { assetUrl } from "../session";
import "./picture.css";

/** The image types the choosers accept. */
export const IMAGE_TYPES =
  "image/png,image/jpeg,image/gif,image/webp,image/avif,image/bmp,image/x-icon,image/vnd.microsoft.icon";

/** The first letter of the name in upper case, "?" without a name. */
export function initialOf(name: string | undefined): string {
  const first = Array.from(name?.trim() ?? "")[0];
  return first ? first.toUpperCase() : "?";
}

/** The address to download a picture from: object URLs as they are, server files asked for as downloads. */
export function downloadAddress(picture: string): string | undefined {
  if (picture.startsWith("blob:")) return picture;
  return assetUrl(`${picture}${picture.includes("?") ? "&" : "?"}download=1`);
}

export function Picture(props: { name: string | undefined; src: string | null | undefined }) {
  return (
    <Show
      when={props.src ? assetUrl(props.src) : undefined}
      fallback={
        <span class="settings-picture settings-letter" aria-hidden="true">
          {initialOf(props.name)}
        </span>
      }
    >
      {(src) => <img class="settings-picture" src={src()} alt="" />}
    </Show>
  );
}

export function DownloadLink(props: {
  picture: string;
  title: string;
  label: string;
  filename: string;
}) {
  return (
    <a
      class="icon-btn"
      href={downloadAddress(props.picture)}
      download={props.filename}
      title={props.title}
      aria-label={props.label}
    >
      <Download size={15} />
    </a>
  );
}

/**
 * A file chooser for an image. The input is emptied after each attempt so the same file can
 * be chosen again.
 */
export function ImageChooser(props: { label: string; onChoose: (file: File) => Promise<void> }) {
  return (
    <label class="btn image-chooser">
      {props.label}
      <input
        type="file"
        accept={IMAGE_TYPES}
        class="visually-hidden"
        onChange={async (event) => {
          const input = event.currentTarget;
          const file = input.files?.[0];
          if (!file) return;
          try {
            await props.onChoose(file);
          } finally {
            input.value = "";
          }
        }}
      />
    </label>
  );
}
