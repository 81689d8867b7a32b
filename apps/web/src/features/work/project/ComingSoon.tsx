/** A short note standing in for a view that a later release fills in. */
export function ComingSoon(props: { what: string }) {
  return (
    <div class="coming-soon">
      <p class="coming-soon-title">{props.what}</p>
      <p class="coming-soon-note">Coming soon.</p>
    </div>
  );
}
