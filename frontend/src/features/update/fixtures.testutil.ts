import type { UpdateStatus } from '../../bridge/records';

/** An update status in `phase`, nothing offered unless `extra` says so. */
export function status(phase: string, extra: Partial<UpdateStatus> = {}): UpdateStatus {
  return {
    currentVersion: '0.3.1',
    version: '',
    available: false,
    phase,
    message: '',
    downloaded: 0,
    total: 0,
    notes: [],
    preferences: { autoCheck: true, autoDownload: false },
    notice: '',
    ...extra,
  };
}
