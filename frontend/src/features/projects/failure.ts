import { toRequestError, reasonText } from '../../bridge/requestError';

/** What a failed call shows: a coded failure's titled text, else the message, else `fallback`. */
export function failureText(error: unknown, fallback: string): string {
  const coded = toRequestError(error);
  if (coded) return coded.message;
  return reasonText(error) || fallback;
}
