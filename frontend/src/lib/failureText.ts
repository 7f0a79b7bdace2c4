// The text a screen shows for a failed call.

import { reasonText, toRequestError } from '../bridge/requestError';

/**
 * The coded failure's titled text; else the error's own message; else the
 * reason when it is a non-empty string; else `fallback`.
 */
export function failureText(error: unknown, fallback: string): string {
  const coded = toRequestError(error);
  if (coded) return coded.message;
  return reasonText(error) || fallback;
}
