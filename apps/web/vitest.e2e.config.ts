import { defineConfig } from "vitest/config";

// Journeys in Debian's Chromium against tovra-serve (and the stand-in server for server mode).
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.test.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: true,
    maxWorkers: 4,
  },
});
