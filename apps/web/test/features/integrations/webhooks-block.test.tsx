import { cleanup, fireEvent, render, screen, waitFor } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../src/core/api/error";

const mocks = vi.hoisted(() => ({
  api: {
    listWebhooks: vi.fn(),
    createWebhook: vi.fn(),
    updateWebhook: vi.fn(),
    deleteWebhook: vi.fn(),
    webhookDeliveries: vi.fn(),
    testWebhook: vi.fn(),
  },
  server: "https://tovra.example.com",
}));
vi.mock("../../../src/core/api/facade", () => ({ api: mocks.api }));
vi.mock("../../../src/core/session", () => ({ serverUrl: () => mocks.server }));

import { DEFAULT_EVENTS } from "../../../src/features/integrations/webhooks/logic";
import { WebhooksBlock } from "../../../src/features/integrations/webhooks/WebhooksBlock";

const HOOK = {
  id: "w1",
  url: "https://hooks.example.com/a",
  events: ["issue.created"],
  active: true,
  secret_hint: "whsec_…a1b2",
};

beforeEach(() => {
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  mocks.api.listWebhooks.mockResolvedValue({
    webhooks: [HOOK],
    catalog: ["issue.created", "issue.updated", "message.created"],
  });
});
afterEach(() => cleanup());

describe("the outbound webhooks block", () => {
  it("subscribes the typed address with the selection, shows the secret once and empties the field", async () => {
    mocks.api.createWebhook.mockResolvedValue({ ...HOOK, id: "w2", secret: "whsec_full" });
    const view = render(() => <WebhooksBlock projectId="p1" />);
    const field = view.getByLabelText("Webhook address") as HTMLInputElement;
    expect(field.value).toBe("https://tovra.example.com/");
    await view.findByText("https://hooks.example.com/a");

    fireEvent.input(field, { target: { value: "  https://hooks.example.com/b  " } });
    fireEvent.click(view.getByRole("button", { name: "Subscribe" }));
    await view.findByText("whsec_full");
    expect(view.getByText("Signing secret — shown once, store it now")).toBeTruthy();
    expect(mocks.api.createWebhook).toHaveBeenCalledWith("p1", {
      url: "https://hooks.example.com/b",
      events: expect.arrayContaining(["message.created", "issue.created"]),
    });
    expect(field.value).toBe("");
    expect(mocks.api.listWebhooks).toHaveBeenCalledTimes(2);
  });

  it("keeps the address after a failed test listener and disables both ways once no event is left", async () => {
    mocks.api.listWebhooks.mockResolvedValue({ webhooks: [], catalog: [...DEFAULT_EVENTS] });
    mocks.api.createWebhook.mockRejectedValue(new ApiClientError(0, ""));
    const view = render(() => <WebhooksBlock projectId="p1" />);
    await view.findByText("No subscriptions — add a URL and pick events below.");
    const listener = view.getByRole("button", {
      name: "create a Tovra-hosted test listener",
    }) as HTMLButtonElement;
    const subscribe = view.getByRole("button", { name: "Subscribe" }) as HTMLButtonElement;

    fireEvent.click(listener);
    await view.findByText("create failed");
    expect(mocks.api.createWebhook).toHaveBeenCalledWith("p1", {
      events: [...DEFAULT_EVENTS],
      tovra_managed: true,
    });
    expect((view.getByLabelText("Webhook address") as HTMLInputElement).value).toBe(
      "https://tovra.example.com/",
    );

    // Every default is in a group of the catalog: each group's button clears it.
    for (const group of ["message", "issue", "todo", "review", "attachment"]) {
      fireEvent.click(view.getByRole("button", { name: `${group}.*` }));
    }
    expect(subscribe.disabled).toBe(true);
    expect(listener.disabled).toBe(true);
    fireEvent.click(view.getByRole("button", { name: "* (all events)" }));
    expect(subscribe.disabled).toBe(false);
  });

  it("opens deliveries with their wording and asks before deleting", async () => {
    mocks.api.webhookDeliveries.mockResolvedValue({
      deliveries: [
        {
          event_type: "issue.created",
          status_code: null,
          attempts: 3,
          duration_ms: 15,
          success: false,
          created_at: new Date().toISOString(),
        },
      ],
    });
    mocks.api.deleteWebhook.mockRejectedValue(new Error(""));
    const view = render(() => <WebhooksBlock projectId="p1" />);
    fireEvent.click(await view.findByRole("button", { name: "Deliveries" }));
    await view.findByText("— · 3 attempts · 15ms");
    expect(view.getByRole("button", { name: "Hide deliveries" })).toBeTruthy();

    fireEvent.click(view.getByRole("button", { name: "Delete" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog.textContent).toContain(
      "Delete the webhook for https://hooks.example.com/a? Deliveries stop immediately; history stays.",
    );
    fireEvent.click(
      [...dialog.querySelectorAll("button")].find((b) => b.textContent === "Delete") as Element,
    );
    await view.findByText("delete failed");
    await waitFor(() => expect(mocks.api.deleteWebhook).toHaveBeenCalledWith("w1"));
  });
});
