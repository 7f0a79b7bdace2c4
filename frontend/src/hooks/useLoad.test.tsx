import { act, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { notifyEngagementChanged } from '../bridge/events';
import { deferred } from '../test/fakeCorvane';
import { useLoad, type LoadOptions } from './useLoad';

function Probe({ load, id, options }: { load: (id: string) => Promise<string>; id: string; options?: LoadOptions }) {
  const { data, error, loading, reload } = useLoad(() => load(id), [id], options);
  return (
    <div>
      <p data-testid="state">{loading ? 'loading' : error ? `error:${String(error)}` : `data:${data}`}</p>
      <button type="button" onClick={() => void reload()}>
        reload
      </button>
      <button type="button" onClick={() => void reload({ quiet: true })}>
        quiet
      </button>
    </div>
  );
}

const state = () => screen.getByTestId('state').textContent;

describe('useLoad', () => {
  it('applies only the newest answer when the dependencies change', async () => {
    const answers: Record<string, ReturnType<typeof deferred<string>>> = { a: deferred(), b: deferred() };
    const load = (id: string) => answers[id]!.promise;
    const view = render(<Probe load={load} id="a" />);
    view.rerender(<Probe load={load} id="b" />);
    await act(async () => answers.b!.resolve('B'));
    await act(async () => answers.a!.resolve('A'));
    expect(state()).toBe('data:B');
  });

  it('drops an answer that arrives after the component is gone', async () => {
    const answer = deferred<string>();
    const errors = vi.spyOn(console, 'error');
    const view = render(<Probe load={() => answer.promise} id="a" />);
    view.unmount();
    await act(async () => answer.resolve('late'));
    expect(errors).not.toHaveBeenCalled();
  });

  it('shows a failure, and a shown reload clears it while loading', async () => {
    let next: ReturnType<typeof deferred<string>> = deferred();
    render(<Probe load={() => next.promise} id="a" />);
    await act(async () => next.reject('boom'));
    expect(state()).toBe('error:boom');
    next = deferred();
    act(() => screen.getByRole('button', { name: 'reload' }).click());
    expect(state()).toBe('loading');
    await act(async () => next.resolve('ok'));
    expect(state()).toBe('data:ok');
  });

  it('a quiet reload keeps what is shown until the answer', async () => {
    let next = deferred<string>();
    render(<Probe load={() => next.promise} id="a" />);
    await act(async () => next.resolve('one'));
    next = deferred();
    act(() => screen.getByRole('button', { name: 'quiet' }).click());
    expect(state()).toBe('data:one');
    await act(async () => next.resolve('two'));
    expect(state()).toBe('data:two');
  });

  it('loads again on the engagement event, shown or quiet as asked', async () => {
    const load = vi.fn(() => Promise.resolve('x'));
    render(<Probe load={load} id="a" options={{ onEngagementChanged: 'show' }} />);
    await act(async () => undefined);
    act(() => notifyEngagementChanged());
    expect(state()).toBe('loading');
    await act(async () => undefined);
    expect(load).toHaveBeenCalledTimes(2);
    expect(state()).toBe('data:x');
  });

  it('loads quietly on the interval while shown', async () => {
    vi.useFakeTimers();
    try {
      const load = vi.fn(() => Promise.resolve('x'));
      const view = render(<Probe load={load} id="a" options={{ intervalMs: 1000 }} />);
      await act(async () => vi.advanceTimersByTimeAsync(2500));
      expect(load).toHaveBeenCalledTimes(3);
      view.unmount();
      await vi.advanceTimersByTimeAsync(5000);
      expect(load).toHaveBeenCalledTimes(3);
    } finally {
      vi.useRealTimers();
    }
  });
});
