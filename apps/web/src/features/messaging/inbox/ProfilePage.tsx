// A person as the viewer sees them: what they do in the workspaces both share.
import { useParams } from "@solidjs/router";
import { createResource, For, type JSX, Match, Show, Switch } from "solid-js";
import { api } from "../../../core/api/facade";
import { relativeTime } from "../../../core/display";
import { plainPreview } from "../../../core/preview";
import type { UserProfile } from "../../../core/records";
import { assetUrl } from "../../../core/session";
import { Avatar } from "../../../ui/Avatar";
import { LoadingIndicator } from "../../../ui/Spinner";
import { nameColors } from "../conversation/name-colors";
import "./inbox.css";

/** The colour of the name: the person's own, else the member colour known on this page. */
export function profileNameColor(
  user: Pick<UserProfile["user"], "name" | "name_color">,
  known: ReadonlyMap<string, string>,
): string | undefined {
  return user.name_color || known.get(user.name) || undefined;
}

/** "Member since <time> · <n> messages · <n> issues touched". */
export function profileLine(profile: Pick<UserProfile, "user" | "stats">, now?: Date): string {
  return `Member since ${relativeTime(profile.user.created_at, now)} · ${profile.stats?.messages ?? 0} messages · ${profile.stats?.issues ?? 0} issues touched`;
}

export function ProfilePage() {
  const params = useParams<{ userId: string }>();
  const [profile] = createResource(
    () => params.userId,
    (id) => api.userProfile(id),
  );

  return (
    <section class="profile-page">
      <Switch>
        <Match when={profile.loading}>
          <LoadingIndicator />
        </Match>
        <Match when={profile.error}>
          <h1 class="visually-hidden">Profile</h1>
          <p class="inbox-note" role="alert">
            Could not load this user — you may share no workspaces.
          </p>
        </Match>
        <Match when={profile()}>{(p) => <Profile profile={p()} />}</Match>
      </Switch>
    </section>
  );
}

function Profile(props: { profile: UserProfile }) {
  const p = () => props.profile;
  const avatar = () =>
    p().user.avatar_key ? assetUrl(`/api/files/${p().user.avatar_key}`) : undefined;
  return (
    <>
      <header class="profile-head">
        <Avatar name={p().user.name} src={avatar()} size={64} />
        <div>
          <h1 style={{ color: profileNameColor(p().user, nameColors()) }}>{p().user.name}</h1>
          <p class="profile-line">{profileLine(p())}</p>
          <ul class="profile-workspaces">
            <For each={p().workspaces ?? []}>
              {(w) => (
                <li class="profile-chip">
                  {w.name}
                  <Show when={w.role !== "member"}>
                    <span class="profile-role">{w.role}</span>
                  </Show>
                </li>
              )}
            </For>
          </ul>
        </div>
      </header>

      <ProfileList
        title="Assigned issues"
        empty="No assigned issues in shared workspaces"
        count={p().issues?.length ?? 0}
      >
        <For each={p().issues ?? []}>
          {(issue) => (
            <li>
              <a class="inbox-row" href={`/app/p/${issue.project_id}/i/${issue.id}`}>
                <span class="inbox-row-text">
                  <span class="inbox-row-top">
                    <span class="mono profile-key">{issue.key}</span>
                    <span class="inbox-row-title">{issue.title}</span>
                    <span class="tag">{issue.status}</span>
                    <span class="inbox-time">{relativeTime(issue.updated_at)}</span>
                  </span>
                </span>
              </a>
            </li>
          )}
        </For>
      </ProfileList>

      <ProfileList
        title={`Mentions of ${p().user.name}`}
        empty="Nobody has @'d them lately"
        count={p().mentions?.length ?? 0}
      >
        <For each={p().mentions ?? []}>
          {(mention) => (
            <li>
              <a class="inbox-row" href={`/app/p/${mention.project_id}`}>
                <span class="inbox-row-text">
                  <span class="inbox-row-top">
                    <span class="inbox-row-title">{mention.author?.name}</span>
                    <Show when={mention.author?.kind === "agent"}>
                      <span class="tag">agent</span>
                    </Show>
                    <span class="inbox-time">{relativeTime(mention.created_at)}</span>
                  </span>
                  <span class="inbox-row-line inbox-preview">
                    {plainPreview(mention.body ?? "")}
                  </span>
                </span>
              </a>
            </li>
          )}
        </For>
      </ProfileList>

      <ProfileList
        title="Recent messages"
        empty="No messages yet"
        count={p().recent_messages?.length ?? 0}
      >
        <For each={p().recent_messages ?? []}>
          {(message) => (
            <li>
              <a class="inbox-row" href={`/app/p/${message.project_id}`}>
                <span class="inbox-row-text">
                  <span class="inbox-row-line inbox-preview profile-body">
                    {plainPreview(message.body ?? "")}
                  </span>
                  <span class="inbox-row-line">
                    {message.project} · {relativeTime(message.created_at)}
                  </span>
                </span>
              </a>
            </li>
          )}
        </For>
      </ProfileList>
    </>
  );
}

function ProfileList(props: {
  title: string;
  empty: string;
  count: number;
  children: JSX.Element;
}) {
  return (
    <section class="inbox-part">
      <h2>{props.title}</h2>
      <Show when={props.count > 0} fallback={<p class="inbox-note">{props.empty}</p>}>
        <ul class="inbox-list">{props.children}</ul>
      </Show>
    </section>
  );
}
