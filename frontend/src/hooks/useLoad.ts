// One way for a screen to load what it shows. Each load gets a sequence
// number; only the answer of the newest load is applied, and none after the
// component is gone, so a slow older answer never overwrites a newer one and
// nothing is set on a page that was left.

import { useCallback, useEffect, useRef, useState, type DependencyList } from 'react';
import { ENGAGEMENT_CHANGED_EVENT } from '../bridge/events';

export interface LoadOptions {
  /**
   * Load again when "corvane:engagement-changed" fires: 'show' shows the
   * loading state again, 'quiet' keeps the current data until the answer.
   */
  onEngagementChanged?: 'show' | 'quiet';
  /** Load again quietly every this many milliseconds while shown. */
  intervalMs?: number;
}

export interface Loaded<T> {
  /** The last answer applied; undefined until the first one. */
  data: T | undefined;
  /** The failure of the newest load, undefined after a success. */
  error: unknown;
  /** True while a shown load runs (the first one and reload() without quiet). */
  loading: boolean;
  /** Loads again; `quiet` keeps data, error and loading as they are until the answer. */
  reload: (options?: { quiet?: boolean }) => Promise<void>;
  /** Replaces the data without loading (an answer the screen got otherwise); clears the error. */
  setData: (next: T | ((previous: T | undefined) => T)) => void;
}

/**
 * Calls `load` when the component appears and whenever `deps` change, and
 * again on demand, on the engagement event and on the interval as `options`
 * ask. `load` may change between renders; the newest one is used.
 */
export function useLoad<T>(load: () => Promise<T>, deps: DependencyList, options: LoadOptions = {}): Loaded<T> {
  const [data, setDataState] = useState<T | undefined>(undefined);
  const [error, setError] = useState<unknown>(undefined);
  const [loading, setLoading] = useState(true);
  const sequence = useRef(0);
  const mounted = useRef(false);
  const loadRef = useRef(load);
  loadRef.current = load;

  const run = useCallback(async (quiet: boolean) => {
    const mine = ++sequence.current;
    if (!quiet) {
      setLoading(true);
      setError(undefined);
    }
    try {
      const answer = await loadRef.current();
      if (!mounted.current || mine !== sequence.current) return;
      setDataState(() => answer);
      setError(undefined);
    } catch (failure) {
      if (!mounted.current || mine !== sequence.current) return;
      setError(failure ?? new Error(''));
    }
    setLoading(false);
  }, []);

  useEffect(() => {
    mounted.current = true;
    void run(false);
    return () => {
      mounted.current = false;
      // Answers of loads started before now belong to the old dependencies.
      sequence.current += 1;
    };
    // The caller's dependencies decide when to load again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);

  const { onEngagementChanged, intervalMs } = options;
  useEffect(() => {
    if (!onEngagementChanged) return undefined;
    const listener = () => void run(onEngagementChanged === 'quiet');
    window.addEventListener(ENGAGEMENT_CHANGED_EVENT, listener);
    return () => window.removeEventListener(ENGAGEMENT_CHANGED_EVENT, listener);
  }, [onEngagementChanged, run]);

  useEffect(() => {
    if (!intervalMs || intervalMs <= 0) return undefined;
    const id = setInterval(() => void run(true), intervalMs);
    return () => clearInterval(id);
  }, [intervalMs, run]);

  const reload = useCallback((opts?: { quiet?: boolean }) => run(Boolean(opts?.quiet)), [run]);
  const setData = useCallback((next: T | ((previous: T | undefined) => T)) => {
    // A load still running would overwrite what the screen just learned.
    sequence.current += 1;
    setDataState(next as T | ((previous: T | undefined) => T | undefined));
    setError(undefined);
    setLoading(false);
  }, []);

  return { data, error, loading, reload, setData };
}
