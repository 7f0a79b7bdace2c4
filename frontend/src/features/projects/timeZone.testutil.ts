// Runs a test body under another local time zone. Node re-reads TZ on every
// assignment, so each case of a table can run in its own zone.
const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;

export function inZone<T>(zone: string, body: () => T): T {
  const saved = env.TZ;
  env.TZ = zone;
  try {
    return body();
  } finally {
    if (saved === undefined) delete env.TZ;
    else env.TZ = saved;
  }
}

/** Zones with whole, half and three-quarter hour offsets, with and without summer time. */
export const SAMPLE_ZONES = [
  'UTC',
  'Asia/Shanghai',
  'America/New_York',
  'Europe/Berlin',
  'Asia/Kolkata',
  'Asia/Kathmandu',
  'Pacific/Pago_Pago',
  'Pacific/Auckland',
] as const;
