import { pendingCount, useProjectPage } from "../state";

export function ReviewsSummary() {
  const state = useProjectPage();
  const count = () => pendingCount(state);
  return (
    <section class="pset-section" aria-label="Pending reviews">
      <h3>Pending reviews</h3>
      <button type="button" class="summary-card" onClick={() => state.setView("reviews")}>
        <span class="summary-count">{count()}</span>
        <span>{count() === 0 ? "Queue is clear." : "Waiting on your decision."}</span>
      </button>
      <button type="button" class="link-btn" onClick={() => state.setView("reviews")}>
        All reviews →
      </button>
    </section>
  );
}

export function BriefsSummary() {
  const state = useProjectPage();
  const count = () => state.briefs.value()?.briefs.length ?? 0;
  return (
    <section class="pset-section" aria-label="Briefs">
      <h3>Briefs</h3>
      <button type="button" class="summary-card" onClick={() => state.setBriefsOpen(true)}>
        <span>Visual explanations agents attach to work.</span>
        <span class="muted">{count() === 0 ? "None yet." : `${count()} posted`}</span>
      </button>
      <button type="button" class="link-btn" onClick={() => state.setBriefsOpen(true)}>
        Open briefs →
      </button>
    </section>
  );
}
