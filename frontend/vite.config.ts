import { defineConfig } from 'vitest/config';

// The build must yield exactly index.html, one script and one style sheet:
// the executable embeds dist/ and serves it from memory, so there are no
// public assets, no source maps and no split chunks.
export default defineConfig({
  // Relative asset addresses keep the page working wherever a shell mounts it.
  base: './',
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    cssCodeSplit: false,
    assetsInlineLimit: Number.MAX_SAFE_INTEGER,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      input: 'index.html',
      output: {
        codeSplitting: false,
        entryFileNames: 'assets/index-[hash].js',
        // An all-ASCII script stays one byte per character in the engine,
        // which halves its source in memory and is read faster.
        charset: 'ascii',
        assetFileNames: 'assets/index-[hash][extname]',
      },
      onLog(level, log, handler) {
        // lucide-react marks its modules "use client"; meaningless in one bundle.
        if (log.code === 'MODULE_LEVEL_DIRECTIVE') return;
        handler(level, log);
      },
    },
  },
  server: { host: '127.0.0.1', strictPort: false },
  preview: { host: '127.0.0.1' },
  test: {
    environment: 'jsdom',
    setupFiles: ['src/test/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    // The machines running the suite are small and shared: generous limits
    // keep a loaded machine from failing a correct test.
    testTimeout: 20_000,
  },
});
