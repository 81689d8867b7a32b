// What the parts of one project page share: the project (from its overview, or from the
// projects context until that arrives), the open side panel view, the briefs window, and the
// review and brief lists that both the sidebar and the settings summaries show.
import { useSearchParams } from "@solidjs/router";
import {
  type Accessor,
  createContext,
  createMemo,
  createSignal,
  type JSX,
  useContext,
} from "solid-js";
import { api } from "../../../core/api/facade";
import type { Brief, BriefPolicy, Project, Review } from "../../../core/records";
import { useProjects } from "../../../core/shell/projects-context";
import { type QuietLoad, quietLoad } from "./load";
import { openView, type PanelView, toggledView, viewQuery } from "./views";

export interface ProjectPageState {
  projectId: string;
  project: Accessor<Project | undefined>;
  /** The overview failed and the projects context does not know the project either. */
  notFound: Accessor<boolean>;
  /** Loads the overview and the projects context again, after a section saved. */
  reload(): Promise<void>;
  view: Accessor<PanelView | undefined>;
  setView(view: PanelView | undefined): void;
  toggleView(view: PanelView): void;
  briefsOpen: Accessor<boolean>;
  setBriefsOpen(open: boolean): void;
  reviews: QuietLoad<{ reviews: Review[]; pending: number }>;
  briefs: QuietLoad<{ briefs: Brief[]; policy: BriefPolicy }>;
}

const ProjectPageContext = createContext<ProjectPageState>();

export function createProjectPageState(projectId: string): ProjectPageState {
  const projects = useProjects();
  const [search, setSearch] = useSearchParams();
  const [overviewProject, setOverviewProject] = createSignal<Project>();
  const [overviewFailed, setOverviewFailed] = createSignal(false);
  let latest = 0;

  async function loadOverview(): Promise<void> {
    const mine = ++latest;
    try {
      const overview = await api.projectOverview(projectId);
      if (mine !== latest) return;
      setOverviewProject(overview.project);
      setOverviewFailed(false);
    } catch {
      if (mine === latest) setOverviewFailed(true);
    }
  }
  void loadOverview();

  const fromContext = createMemo(() => projects.projects().find((p) => p.id === projectId));
  const project = () => overviewProject() ?? fromContext();
  const view = createMemo(() => openView(search));
  const [briefsOpen, setBriefsOpen] = createSignal(false);

  const setView = (next: PanelView | undefined) => setSearch(viewQuery(next));

  return {
    projectId,
    project,
    // Not while the context's first list is still on its way: it may know the project.
    notFound: () => overviewFailed() && !overviewProject() && !fromContext() && !projects.loading(),
    async reload() {
      await Promise.all([loadOverview(), projects.refresh()]);
    },
    view,
    setView,
    toggleView: (pressed) => setView(toggledView(view(), pressed)),
    briefsOpen,
    setBriefsOpen,
    reviews: quietLoad(() => api.listReviews(projectId, "pending")),
    briefs: quietLoad(() => api.listBriefs(projectId)),
  };
}

export function ProjectPageProvider(props: { value: ProjectPageState; children?: JSX.Element }) {
  return (
    <ProjectPageContext.Provider value={props.value}>{props.children}</ProjectPageContext.Provider>
  );
}

export function useProjectPage(): ProjectPageState {
  const state = useContext(ProjectPageContext);
  if (!state) throw new Error("useProjectPage must be used within a project page");
  return state;
}

/** The number of pending reviews: the answer's count, else the list's length. */
export function pendingCount(state: ProjectPageState): number {
  const answer = state.reviews.value();
  if (!answer) return 0;
  return typeof answer.pending === "number" ? answer.pending : answer.reviews.length;
}
