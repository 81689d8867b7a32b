// The projects of the signed-in user, shared by the header, the sidebar and the pages.
import { type Accessor, createContext, createSignal, type JSX, useContext } from "solid-js";
import { api } from "../api/facade";
import type { Project } from "../records";

export interface NewProjectInput {
  workspace_id: string;
  name: string;
  key: string;
  description?: string;
}

export interface ProjectsContextValue {
  projects: Accessor<Project[]>;
  loading: Accessor<boolean>;
  create(input: NewProjectInput): Promise<Project>;
  refresh(): Promise<void>;
}

const ProjectsContext = createContext<ProjectsContextValue>();

export function ProjectsProvider(props: { children?: JSX.Element }) {
  const [projects, setProjects] = createSignal<Project[]>([]);
  const [loading, setLoading] = createSignal(false);
  let latest = 0;
  // Projects made here, with the number of the last list request started before each was made:
  // an answer to that request may have been read before the project existed.
  const made: { project: Project; during: number }[] = [];

  async function refresh(): Promise<void> {
    const mine = ++latest;
    setLoading(true);
    try {
      const answer = await api.listProjects();
      if (mine !== latest) return;
      const listed = answer?.projects ?? [];
      const missing = made
        .filter((m) => m.during >= mine && !listed.some((p) => p.id === m.project.id))
        .map((m) => m.project);
      setProjects([...listed, ...missing]);
    } catch {
      // A failed load keeps what was there (empty at first) and shows no error.
    } finally {
      if (mine === latest) setLoading(false);
    }
  }

  async function create(input: NewProjectInput): Promise<Project> {
    const project = await api.createProject(input);
    made.push({ project, during: latest });
    setProjects((list) => [...list.filter((p) => p.id !== project.id), project]);
    return project;
  }

  void refresh();

  return (
    <ProjectsContext.Provider value={{ projects, loading, create, refresh }}>
      {props.children}
    </ProjectsContext.Provider>
  );
}

export function useProjects(): ProjectsContextValue {
  const ctx = useContext(ProjectsContext);
  if (!ctx) throw new Error("useProjects must be used within <ProjectsProvider>");
  return ctx;
}
