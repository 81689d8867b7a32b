// The "Account" section: the user's avatar, name colour and password.
import { useSession } from "../auth/session-context";
import { SettingsSection } from "./section";

export function AccountSection() {
  const session = useSession();
  return (
    <SettingsSection title="Account">
      <div class="account-row">
        <div>
          <div>{session.user()?.name}</div>
          <div class="muted">{session.user()?.email}</div>
        </div>
      </div>
    </SettingsSection>
  );
}
