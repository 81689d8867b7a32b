import Moon from "lucide-solid/icons/moon";
import Sun from "lucide-solid/icons/sun";
import { For, type JSX, Show } from "solid-js";
import {
  ACCENT,
  type ChatStyle,
  type ClockFormat,
  chatStyle,
  clockFormat,
  setChatStyle,
  setClockFormat,
  theme,
  toggleTheme,
} from "../prefs";
import { SettingsSection } from "./section";
import "./appearance.css";

function Row(props: { label: string; children: JSX.Element }) {
  return (
    <div class="appearance-row">
      <span class="appearance-label">{props.label}</span>
      <div class="appearance-controls">{props.children}</div>
    </div>
  );
}

function Choice<T extends string>(props: {
  label: string;
  options: readonly { value: T; text: string }[];
  current: T;
  onChoose: (value: T) => void;
}) {
  return (
    // biome-ignore lint/a11y/useSemanticElements: a row of toggle buttons, not a form fieldset
    <div class="choice-group" role="group" aria-label={props.label}>
      <For each={props.options}>
        {(option) => (
          <button
            type="button"
            class="btn"
            aria-pressed={props.current === option.value}
            onClick={() => props.onChoose(option.value)}
          >
            {option.text}
          </button>
        )}
      </For>
    </div>
  );
}

const CHAT_STYLES = [
  { value: "grouped", text: "Left aligned" },
  { value: "bubbles", text: "Two-sided" },
] as const satisfies readonly { value: ChatStyle; text: string }[];

const CLOCKS = [
  { value: "system", text: "System" },
  { value: "12", text: "12-hour" },
  { value: "24", text: "24-hour" },
] as const satisfies readonly { value: ClockFormat; text: string }[];

/** The device's appearance choices: theme, chat layout, clock, and the fixed accent. */
export function AppearanceRows() {
  return (
    <div class="appearance">
      <Row label="Theme">
        <button type="button" class="btn" onClick={toggleTheme}>
          <Show when={theme() === "dark"} fallback={<Sun size={15} />}>
            <Moon size={15} />
          </Show>
          {theme() === "dark" ? "Dark" : "Light"}
        </button>
      </Row>
      <Row label="Chat layout">
        <Choice
          label="Chat layout"
          options={CHAT_STYLES}
          current={chatStyle()}
          onChoose={setChatStyle}
        />
      </Row>
      <Row label="Clock">
        <Choice
          label="Clock format"
          options={CLOCKS}
          current={clockFormat()}
          onChoose={setClockFormat}
        />
      </Row>
      <Row label="Accent">
        <span class="accent-swatch" style={{ background: ACCENT }} />
        <code class="accent-code">{ACCENT.toUpperCase()}</code>
        <span class="muted">brand</span>
      </Row>
    </div>
  );
}

/** The "Appearance" section of the settings page. */
export function AppearanceSection() {
  return (
    <SettingsSection title="Appearance">
      <AppearanceRows />
    </SettingsSection>
  );
}
