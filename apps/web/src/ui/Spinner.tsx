import "./ui.css";

/** A small turning ring, decorative (buttons and boxes that show it say what is happening). */
export function Spinner(props: { size?: number }) {
  const size = () => props.size ?? 16;
  return (
    <span
      class="spinner"
      style={{ width: `${size()}px`, height: `${size()}px` }}
      aria-hidden="true"
    />
  );
}

/** The loading indicator: a spinner centred in the available space. */
export function LoadingIndicator() {
  return (
    <div class="loading-indicator">
      <div class="spinner spinner-lg" role="status" aria-label="Loading" />
    </div>
  );
}
