import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "node",
    include: ["test/**/*.test.ts"],
    // Password hashing and real sockets: generous limits keep a busy machine from failing runs.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
