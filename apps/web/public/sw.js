// Service worker of the web client. It has no fetch handler: every request goes to the network
// (the desktop shell or the server). Push handling is added here later.
self.addEventListener("install", () => {
  self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});
