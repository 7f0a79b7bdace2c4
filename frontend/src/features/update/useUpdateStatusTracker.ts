import { useCallback, useEffect, useRef, useState } from 'react';
import { CheckForUpdate, GetUpdateStatus } from '../../bridge/backend';
import { errorText } from '../../bridge/helpers';
import type { UpdateStatus } from '../../bridge/records';
import { AUTO_CHECK_INTERVAL_MS, POLL_INTERVAL_MS, isPolledPhase } from './updateRules';

export interface UpdateStatusTracker {
  /** The newest status, or null before the first answer. */
  status: UpdateStatus | null;
  /** The last failure of a load or check; '' when none. */
  error: string;
  setStatus: (status: UpdateStatus) => void;
  /** Starts a check; resolves when its answer (or failure) is kept. */
  check: () => Promise<void>;
  /** Why the last update was rolled back, until dismissed; '' when none. */
  notice: string;
  dismissNotice: () => void;
}

function withPhase(status: UpdateStatus | null, phase: string): UpdateStatus | null {
  return status ? { ...status, phase } : status;
}

/**
 * The update status of the signed-in frame: loaded when the frame appears
 * and every six hours (with the automatic check when the user wants it),
 * polled every second while the back end checks or downloads. Answers that
 * arrive after the frame went away are dropped.
 */
export function useUpdateStatusTracker(): UpdateStatusTracker {
  const [status, setStatusState] = useState<UpdateStatus | null>(null);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const setStatus = useCallback((next: UpdateStatus) => {
    if (alive.current) setStatusState(next);
  }, []);

  const check = useCallback(async () => {
    setError('');
    setStatusState((kept) => withPhase(kept, 'checking'));
    try {
      const answer = await CheckForUpdate();
      if (alive.current) setStatusState(answer);
    } catch (failure) {
      if (alive.current) setError(errorText(failure));
    }
  }, []);

  const load = useCallback(async () => {
    try {
      const answer = await GetUpdateStatus();
      if (!alive.current) return;
      const autoCheck = answer.preferences.autoCheck;
      if (answer.notice) setNotice(answer.notice);
      setStatusState(answer);
      if (!autoCheck) return;
      setStatusState({ ...answer, phase: 'checking' });
      const checked = await CheckForUpdate();
      if (alive.current) setStatusState(checked);
    } catch (failure) {
      if (alive.current) setError(errorText(failure));
    }
  }, []);

  useEffect(() => {
    void load();
    const timer = window.setInterval(() => void load(), AUTO_CHECK_INTERVAL_MS);
    return () => window.clearInterval(timer);
  }, [load]);

  // Each kept status restarts this: polling goes on while the newest one is
  // in a working phase and stops with the first one that is not.
  useEffect(() => {
    if (!isPolledPhase(status)) return undefined;
    const timer = window.setInterval(() => {
      GetUpdateStatus().then(
        (answer) => {
          if (alive.current) setStatusState(answer);
        },
        () => undefined,
      );
    }, POLL_INTERVAL_MS);
    return () => window.clearInterval(timer);
  }, [status]);

  const dismissNotice = useCallback(() => setNotice(''), []);

  return { status, error, setStatus, check, notice, dismissNotice };
}
