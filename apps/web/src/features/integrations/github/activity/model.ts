// The answers the activity views read, as the server sends them.

export interface Commit {
  sha: string;
  message: string;
  author: string;
  date: string;
  url?: string;
}

export interface Check {
  name: string;
  status: string;
  conclusion: string | null;
  url?: string;
}

export interface ChangedFile {
  status: string;
  filename: string;
  additions: number;
  deletions: number;
}

export interface Pull {
  title: string;
  merged?: boolean;
  draft?: boolean;
  state: string;
  repo?: { full_name: string };
  number: number;
  author: string;
  head: string;
  base: string;
  created_at: string;
  additions: number;
  deletions: number;
  changed_files: number;
  commit_count: number;
  mergeable?: string | null;
  labels?: unknown[];
  body?: string | null;
  url?: string;
}

export interface PullDetail {
  pull: Pull;
  checks?: Check[];
  commits?: Commit[];
  files?: ChangedFile[];
}

/** A pull request as the list names it: its repository's full name and its number. */
export interface PullRef {
  repo: string;
  number: number;
}
