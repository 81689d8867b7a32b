// Sign-in, registration and browser sign-in talk to a given server with no token, through a
// client of their own rather than the facade.

import { createClient } from "../api/client";
import type { Api } from "../api/facade";

export function clientFor(address: string): Api {
  return createClient(address);
}
