import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

// findBy… and waitFor wait this long before giving up (1 s by default).
configure({ asyncUtilTimeout: 5_000 });

// Pure-logic test files run without a DOM (see their @vitest-environment line).
if (typeof window !== 'undefined') {
  afterEach(() => {
    cleanup();
    delete window.corvane;
    window.location.hash = '';
  });
}
