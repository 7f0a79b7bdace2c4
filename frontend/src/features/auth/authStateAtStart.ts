// The interface's first question, who is signed in, asked as soon as its
// script runs: the answer travels while React builds the first screen, and
// the gate takes it instead of asking again. Only the first take gets it;
// every later take asks the back end anew.

import { GetAuthState } from '../../bridge/backend';
import type { AuthState } from '../../bridge/records';

let first: Promise<AuthState> | undefined;

/** Asks now; the next takeAuthState() gets this answer. */
export function askAuthStateAtStart(): void {
  const answer = GetAuthState();
  // A failure is seen by whoever takes the answer, not reported here.
  answer.catch(() => undefined);
  first = answer;
}

/** The answer asked for at start, once; afterwards a fresh GetAuthState(). */
export function takeAuthState(): Promise<AuthState> {
  const answer = first;
  first = undefined;
  return answer ?? GetAuthState();
}
