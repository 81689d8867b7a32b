/** The product mark, drawn in the current text colour with the accent dot. */
export function LogoMark(props: { size?: number }) {
  const size = () => props.size ?? 22;
  return (
    <svg
      class="logo-mark"
      width={size()}
      height={size()}
      viewBox="56 56 144 144"
      aria-hidden="true"
      fill="none"
    >
      <path
        d="M176 80 H104 a24 24 0 0 0 -24 24 v48 a24 24 0 0 0 24 24 h48 a24 24 0 0 0 24 -24 V120"
        stroke="currentColor"
        stroke-width="18"
        stroke-linecap="round"
        stroke-linejoin="round"
      />
      <circle cx="176" cy="88" r="13" fill="var(--accent)" />
    </svg>
  );
}
