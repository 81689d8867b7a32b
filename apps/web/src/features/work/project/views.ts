// The project's side panel views and how the open one is kept in the page address: `view` is
// the name, the older `tab` is still read; choosing a view writes `view` and drops `tab`.

const PANEL_VIEWS = ["issues", "pulls", "reviews", "development", "commits", "settings"] as const;

export type PanelView = (typeof PANEL_VIEWS)[number];

export const VIEW_LABELS: Record<PanelView, string> = {
  issues: "Issues",
  pulls: "Pull requests",
  reviews: "Reviews",
  development: "Development",
  commits: "Commits",
  settings: "Project settings",
};

/** The query members this page reads; the router hands over repeated names as lists. */
export interface ViewQuery {
  view?: string | string[];
  tab?: string | string[];
}

function first(value: string | string[] | undefined): string {
  return (Array.isArray(value) ? value[0] : value) ?? "";
}

/** The name the address asks for: `view` when given, else `tab`; empty when neither. */
function requestedView(query: ViewQuery): string {
  return first(query.view) || first(query.tab);
}

/** Whether the address asks for the board, which is a page of its own. */
export function wantsBoard(query: ViewQuery): boolean {
  return first(query.view) === "board" || first(query.tab) === "board";
}

function isPanelView(name: string): name is PanelView {
  return (PANEL_VIEWS as readonly string[]).includes(name);
}

/** The open view, or undefined when the address names none this page knows. */
export function openView(query: ViewQuery): PanelView | undefined {
  const name = requestedView(query);
  return isPanelView(name) ? name : undefined;
}

/** The query change that opens a view, or closes the panel for undefined. */
export function viewQuery(view: PanelView | undefined): { view?: string; tab?: string } {
  return { view: view, tab: undefined };
}

/** The view after pressing a rail button: the same view again closes the panel. */
export function toggledView(current: PanelView | undefined, pressed: PanelView) {
  return current === pressed ? undefined : pressed;
}
