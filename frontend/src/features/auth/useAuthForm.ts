import { useState, type FormEvent } from 'react';
import { authErrorText } from './authErrorText';
import type { FormProblem } from './authForms';

/**
 * State and submission shared by the account forms: one error line, the
 * fields it marks, and a busy flag that holds off a second submission.
 */
export function useAuthForm<Field extends string>(initialError = '') {
  const [error, setError] = useState(initialError);
  const [invalid, setInvalid] = useState<Field[]>([]);
  const [busy, setBusy] = useState(false);

  /** Wraps a field's setter: editing clears the error and the marks. */
  function edited<Value>(setter: (value: Value) => void) {
    return (value: Value) => {
      setter(value);
      setError('');
      setInvalid([]);
    };
  }

  /**
   * Checks the form first; a problem is shown without calling the back end.
   * Otherwise runs `send`, showing its failure as the account screens word it.
   */
  async function submit(
    event: FormEvent,
    check: () => FormProblem<Field> | undefined,
    send: () => Promise<void>,
  ) {
    event.preventDefault();
    if (busy) return;
    const problem = check();
    if (problem) {
      setError(problem.message);
      setInvalid(problem.fields);
      return;
    }
    setError('');
    setBusy(true);
    try {
      await send();
    } catch (failure) {
      setError(authErrorText(failure));
    } finally {
      setBusy(false);
    }
  }

  return { error, invalid, busy, edited, submit };
}
