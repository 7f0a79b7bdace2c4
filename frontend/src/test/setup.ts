import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';

// Pure-logic test files run without a DOM (see their @vitest-environment line).
if (typeof window !== 'undefined') {
  afterEach(() => {
    cleanup();
    delete window.corvane;
    window.location.hash = '';
  });
}
