import { describe, expect, it, vi } from 'vitest';
import { deferred, installCorvane } from '../test/fakeCorvane';
import * as backend from './backend';
import { BOUND_OPERATIONS, GetAuthState, GetPerson, ListPeople, MISSING_BRIDGE_TEXT, backendBridge } from './backend';
import { RequestError } from './requestError';

describe('outside the desktop window', () => {
  it('wrappers reject instead of throwing', async () => {
    let promise: Promise<unknown> | undefined;
    expect(() => {
      promise = GetAuthState();
    }).not.toThrow();
    await expect(promise).rejects.toThrow(MISSING_BRIDGE_TEXT);
  });

  it('backendBridge itself fails with the same text', () => {
    expect(() => backendBridge()).toThrow(MISSING_BRIDGE_TEXT);
  });
});

describe('backendBridge proxy', () => {
  it('maps a coded failure text to a RequestError', async () => {
    installCorvane({ ListPeople: () => Promise.reject('[CV_TIMEOUT]') });
    const failure = await ListPeople().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(RequestError);
    expect((failure as RequestError).code).toBe('CV_TIMEOUT');
  });

  it('passes a plain failure text through unchanged', async () => {
    installCorvane({ GetPerson: () => Promise.reject('团队成员不存在') });
    await expect(GetPerson('p-1')).rejects.toBe('团队成员不存在');
  });

  it('turns a synchronous throw of the bound function into a rejection', async () => {
    installCorvane({
      GetAuthState: () => {
        throw new Error('[CV_CONFIG_INVALID]');
      },
    });
    let promise: Promise<unknown> | undefined;
    expect(() => {
      promise = GetAuthState();
    }).not.toThrow();
    await expect(promise).rejects.toMatchObject({ code: 'CV_CONFIG_INVALID' });
  });

  it('defers the call to a later turn and keeps the bound object as receiver', async () => {
    const fake = installCorvane();
    const seen: unknown[] = [];
    fake.GetPerson!.mockImplementation(function (this: unknown, id: unknown) {
      seen.push(this, id);
      return Promise.resolve({ id });
    });
    const pending = GetPerson('p-7');
    expect(fake.GetPerson).not.toHaveBeenCalled();
    await expect(pending).resolves.toEqual({ id: 'p-7' });
    expect(seen[0]).toBe(window.corvane);
    expect(seen[1]).toBe('p-7');
  });

  it('reuses one proxy per bound object and one wrapper per name', () => {
    installCorvane({ ListPeople: () => Promise.resolve([]) });
    const proxy = backendBridge();
    expect(backendBridge()).toBe(proxy);
    expect(proxy.ListPeople).toBe(proxy.ListPeople);
    window.corvane = { ListPeople: () => Promise.resolve([]) };
    expect(backendBridge()).not.toBe(proxy);
  });

  it('works over a frozen, non-writable bound object', async () => {
    const bound = Object.freeze({ GetAuthState: () => Promise.reject('[CV_SESSION_EXPIRED]') });
    Object.defineProperty(window, 'corvane', { value: bound, writable: false, configurable: true });
    await expect(GetAuthState()).rejects.toMatchObject({ code: 'CV_SESSION_EXPIRED' });
    delete window.corvane;
  });

  it('returns non-function properties unchanged', () => {
    window.corvane = { version: '0.3.1' };
    expect(backendBridge().version).toBe('0.3.1');
  });

  it('does not serialize calls: answers settle in the order the back end gives them', async () => {
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    installCorvane({ GetPerson: vi.fn().mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise) });
    const order: string[] = [];
    const a = GetPerson('a').then(() => order.push('a'));
    const b = GetPerson('b').then(() => order.push('b'));
    await Promise.resolve();
    await Promise.resolve();
    second.resolve({});
    await b;
    first.resolve({});
    await a;
    expect(order).toEqual(['b', 'a']);
  });
});

describe('operation wrappers', () => {
  it.each(BOUND_OPERATIONS)('%s calls the bound operation of the same name with its one argument', async (name) => {
    const fake = installCorvane();
    const wrapper = (backend as unknown as Record<string, (arg?: unknown) => Promise<unknown>>)[name];
    expect(typeof wrapper).toBe('function');
    const arg = { marker: name };
    await wrapper!(arg);
    expect(fake[name]).toHaveBeenCalledTimes(1);
    // Operations without an argument are called with none at all.
    expect(fake[name]!.mock.calls[0]).toEqual(wrapper!.length === 1 ? [arg] : []);
  });

  it('sends argument-less operations no argument', async () => {
    const fake = installCorvane();
    await GetAuthState();
    expect(fake.GetAuthState!.mock.calls[0]).toEqual([]);
  });
});
