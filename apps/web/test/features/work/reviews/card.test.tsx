import { cleanup, fireEvent, render, screen, waitFor } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../../src/core/api/error";
import type { Review } from "../../../../src/core/records";
import { ReviewCard } from "../../../../src/features/work/reviews/ReviewCard";
import { ReviewsPanel } from "../../../../src/features/work/reviews/ReviewsPanel";
import { deliver, forgetSubscribers } from "../../../support/fake-events";

const mocks = vi.hoisted(() => ({
  api: { respondToReview: vi.fn(), listReviews: vi.fn() },
}));
vi.mock("../../../../src/core/api/facade", () => ({ api: mocks.api }));
vi.mock("../../../../src/core/events", () => import("../../../support/fake-events"));

beforeEach(() => {
  for (const fn of Object.values(mocks.api)) fn.mockReset();
});
afterEach(() => {
  cleanup();
  forgetSubscribers();
});

const review = (extra: Partial<Review> = {}): Review => ({
  id: "r1",
  project_id: "p1",
  title: "Add export",
  status: "pending",
  agent: { name: "Builder Bot", avatar_url: null },
  summary: "Adds **export**.",
  created_at: new Date().toISOString(),
  files: [
    { path: "src/a.ts", status: "added", additions: 10, patch: "+a" },
    { path: "src/b.ts", deletions: 2, patch: "-b", note: "old helper" },
  ],
  actions: [
    { kind: "secret", label: "Set EXPORT_KEY" },
    { kind: "rocket" as "other", label: "Wave" },
  ],
  decisions: [{ decision: "Kept CSV", rationale: "Simplest" }],
  verify: "Run `npm test`",
  links: [{ label: "Build log", url: "https://ci.example.com/1" }],
  issue: { id: "i1", key: "WEB-3" },
  ...extra,
});

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("the review card", () => {
  it("shows the report's parts with badges, the issue link and the footer", () => {
    render(() => <ReviewCard review={review()} />);
    expect(screen.getByText("Awaiting review")).toBeTruthy();
    expect(screen.getByText("Required from you (2)")).toBeTruthy();
    expect(screen.getByText("SECRET")).toBeTruthy();
    expect(screen.getByText("STEP")).toBeTruthy();
    expect(screen.getByText("Files (2)")).toBeTruthy();
    expect(screen.getByText("+10 -2 across 2 files")).toBeTruthy();
    expect(screen.getByText("Decisions the agent made")).toBeTruthy();
    expect(screen.getByText("How to verify")).toBeTruthy();
    expect(screen.getByRole("link", { name: "WEB-3" }).getAttribute("href")).toBe("/app/p/p1/i/i1");
    const link = screen.getByRole("link", { name: "Build log ↗" });
    expect([link.getAttribute("target"), link.getAttribute("rel")]).toEqual([
      "_blank",
      "noopener noreferrer",
    ]);
  });

  it("opens one file's diff at a time", () => {
    const { container } = render(() => <ReviewCard review={review()} />);
    const diffs = () => [...container.querySelectorAll(".review-diff")].map((d) => d.textContent);
    fireEvent.click(screen.getAllByRole("button", { name: "Diff" })[0] as HTMLElement);
    expect(diffs()).toEqual(["+a"]);
    fireEvent.click(screen.getByRole("button", { name: "Diff" }));
    expect(diffs()).toEqual(["-b"]);
    fireEvent.click(button("Hide diff"));
    expect(diffs()).toEqual([]);
  });

  it("asks for feedback before requesting changes and sends it trimmed", async () => {
    mocks.api.respondToReview.mockResolvedValue({});
    const onResponded = vi.fn();
    render(() => <ReviewCard review={review()} onResponded={onResponded} />);
    expect(button("Request changes").disabled).toBe(true);
    expect(button("Approve").disabled).toBe(false);
    const box = screen.getByRole("textbox", { name: "Feedback for the agent" });
    fireEvent.input(box, { target: { value: "   " } });
    expect(button("Request changes").disabled).toBe(true);
    fireEvent.input(box, { target: { value: "  Split the module.  " } });
    fireEvent.click(button("Request changes"));
    expect(button("Sending…").disabled).toBe(true);
    expect(button("Approve").disabled).toBe(true);
    await waitFor(() => expect(onResponded).toHaveBeenCalled());
    expect(mocks.api.respondToReview).toHaveBeenCalledWith(
      "r1",
      "changes_requested",
      "Split the module.",
    );
  });

  it("approves without feedback and shows a failure under the buttons", async () => {
    mocks.api.respondToReview
      .mockRejectedValueOnce(new ApiClientError(409, "This review has already been answered"))
      .mockRejectedValueOnce(new Error(""));
    render(() => <ReviewCard review={review()} />);
    fireEvent.click(button("Approve"));
    await screen.findByText("This review has already been answered");
    expect(mocks.api.respondToReview).toHaveBeenCalledWith("r1", "approved", undefined);
    fireEvent.click(button("Approve"));
    await screen.findByText("respond failed");
  });

  it("shows the responder instead of the form once answered", () => {
    render(() => (
      <ReviewCard
        review={review({
          status: "superseded",
          responder: { name: "Ada Lovelace", avatar_url: null },
          response: "Superseded by the next one",
        })}
      />
    ));
    expect(screen.queryByRole("button", { name: "Approve" })).toBeNull();
    expect(screen.getByText("Superseded")).toBeTruthy();
    expect(screen.getByText("Ada Lovelace").parentElement?.textContent).toBe(
      "Ada Lovelace requested changes",
    );
    expect(screen.getByText("Superseded by the next one")).toBeTruthy();
  });
});

describe("the reviews panel", () => {
  it("filters by chip, shows the state's empty text and reloads on its project's events", async () => {
    mocks.api.listReviews.mockResolvedValue({ reviews: [review()], pending: 3 });
    render(() => <ReviewsPanel projectId="p1" />);
    await screen.findByText("Add export");
    expect(screen.getByText("3 awaiting")).toBeTruthy();
    expect(mocks.api.listReviews).toHaveBeenLastCalledWith("p1", undefined);

    mocks.api.listReviews.mockResolvedValue({ reviews: [], pending: 3 });
    fireEvent.click(button("Approved"));
    await screen.findByText("Nothing in this state");
    expect(mocks.api.listReviews).toHaveBeenLastCalledWith("p1", "approved");

    fireEvent.click(button("All"));
    await screen.findByText("No reviews yet");

    const calls = mocks.api.listReviews.mock.calls.length;
    deliver({ type: "review.created", project_id: "other", data: {} });
    deliver({ type: "review.responded", project_id: "p1", data: {} });
    await waitFor(() => expect(mocks.api.listReviews.mock.calls.length).toBe(calls + 1));
  });
});
