// The route table. There is deliberately no catch-all: a path that matches nothing renders
// nothing.
// Every screen but the shell and the project overview loads with its first opening (screens.ts).
import { Navigate, Route, Router } from "@solidjs/router";
import { type JSX, onCleanup } from "solid-js";
import { HomePage } from "../features/work/home/HomePage";
import {
  AgentPage,
  BoardPage,
  ConnectPage,
  ForgotPage,
  InboxPage,
  IssueByKeyPage,
  IssuePage,
  LoginPage,
  ProfilePage,
  ProjectPage,
  RegisterPage,
  ResetPage,
  SettingsPage,
} from "./screens";
import { AppShell } from "./shell/AppShell";
import { installAddressRepair } from "./shell/address-repair";

export function AppRoutes(props: { root?: (props: { children?: JSX.Element }) => JSX.Element }) {
  onCleanup(installAddressRepair());
  return (
    <Router root={props.root}>
      <Route path="/login" component={LoginPage} />
      <Route path="/register" component={RegisterPage} />
      <Route path="/forgot" component={ForgotPage} />
      <Route path="/reset" component={ResetPage} />
      <Route path="/connect" component={ConnectPage} />
      <Route path="/" component={() => <Navigate href="/app" />} />
      <Route path="/app" component={AppShell}>
        <Route path="/" component={HomePage} />
        <Route path="/inbox" component={InboxPage} />
        <Route path="/p/:projectId" component={ProjectPage} />
        <Route path="/p/:projectId/board" component={BoardPage} />
        <Route path="/p/:projectId/i/:issueId" component={IssuePage} />
        <Route path="/p/:projectId/k/:key" component={IssueByKeyPage} />
        <Route path="/u/:userId" component={ProfilePage} />
        <Route path="/ag/:agentId" component={AgentPage} />
        <Route path="/settings" component={SettingsPage} />
      </Route>
    </Router>
  );
}
