// Service worker of the web client. It exists for push alone and has no fetch handler: every
// request goes to the network (the desktop shell or the server).
self.addEventListener("install", () => {
  self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

// The push message as an object; unreadable data becomes the text under the title "Tovra".
function pushPayload(data) {
  if (!data) return {};
  try {
    const value = data.json();
    return value && typeof value === "object" ? value : {};
  } catch {
    return { title: "Tovra", body: data.text() };
  }
}

self.addEventListener("push", (event) => {
  const payload = pushPayload(event.data);
  const options = {
    body: typeof payload.body === "string" ? payload.body : "",
    data: { url: typeof payload.url === "string" && payload.url ? payload.url : "/" },
    icon: "/favicon.svg",
    badge: "/favicon.svg",
  };
  if (typeof payload.tag === "string" && payload.tag) options.tag = payload.tag;
  const title = typeof payload.title === "string" && payload.title ? payload.title : "Tovra";
  event.waitUntil(self.registration.showNotification(title, options));
});

// A click brings an open page forward, which is told the address; with none, a new window opens.
self.addEventListener("notificationclick", (event) => {
  event.notification.close();
  const url = event.notification.data?.url;
  event.waitUntil(
    (async () => {
      const pages = await self.clients.matchAll({ type: "window", includeUncontrolled: true });
      for (const page of pages) {
        if (typeof page.focus !== "function") continue;
        page.postMessage({ type: "push-navigate", url });
        await page.focus();
        return;
      }
      await self.clients.openWindow(url || "/");
    })(),
  );
});
