// Frame indicators that need business operations: the first pending-approvals
// count and the periodic follow-up request.

import { useEffect } from 'react';
import { GetContactAccessSummary, ListFollowUps } from '../bridge/backend';

export const FOLLOW_UP_INTERVAL_MS = 300_000;

/** The pending count to show first; 0 when the summary cannot be read. */
export async function firstPendingCount(): Promise<number> {
  try {
    const summary = await GetContactAccessSummary();
    const pending = summary?.pending;
    return typeof pending === 'number' && Number.isFinite(pending) ? pending : 0;
  } catch {
    return 0;
  }
}

/**
 * Calls ListFollowUps once now and then every FOLLOW_UP_INTERVAL_MS while the
 * calling component stays mounted; answers and failures are ignored.
 */
export function usePeriodicFollowUps(): void {
  useEffect(() => {
    const request = () => {
      ListFollowUps().catch(() => undefined);
    };
    request();
    const id = setInterval(request, FOLLOW_UP_INTERVAL_MS);
    return () => clearInterval(id);
  }, []);
}
