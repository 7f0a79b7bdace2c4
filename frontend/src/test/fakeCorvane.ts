import { vi, type Mock } from 'vitest';

import { isOperationName, type OperationName } from '../bridge/operations';

type Handler = (...args: unknown[]) => unknown;

/**
 * Installs a stand-in bound object on window.corvane. It holds only the
 * operations the shell really binds: a handler for any other name is refused
 * here, and the page finds no such operation. Operations not given resolve
 * with undefined; every operation is a vi.fn for call assertions.
 */
export function installCorvane(
  handlers: Partial<Record<OperationName, Handler>> = {},
): Record<string, Mock<Handler>> {
  const fakes: Record<string, Mock<Handler>> = {};
  for (const [name, handler] of Object.entries(handlers)) {
    if (!isOperationName(name)) throw new Error(`not a bound operation: ${name}`);
    if (handler) fakes[name] = vi.fn(handler);
  }
  const bound = new Proxy(fakes, {
    get(target, property: string | symbol) {
      if (typeof property !== 'string' || !isOperationName(property)) return Reflect.get(target, property);
      if (!(property in target)) target[property] = vi.fn(() => Promise.resolve(undefined));
      return target[property];
    },
  });
  window.corvane = bound as unknown as Record<string, unknown>;
  return bound;
}

/** A promise with its settle functions exposed, for ordering tests. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
