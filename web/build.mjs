// Builds the page into OUT (default dist/): index.html, assets/app.js (one script module with
// Preact and the logo bundled in) and assets/app.css (one stylesheet). The build embeds these three files.
import { build } from 'esbuild';
import { copyFileSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] || join(here, 'dist'));
mkdirSync(join(out, 'assets'), { recursive: true });

// BRINDO_PAGE_NAMES=1 keeps the script's own names, so that a profile of the page reads.
const names = process.env.BRINDO_PAGE_NAMES === '1';
const common = {
  bundle: true,
  minifyWhitespace: true,
  minifySyntax: true,
  minifyIdentifiers: !names,
  legalComments: 'none',
  logLevel: 'warning',
};
await build({
  ...common,
  entryPoints: [join(here, 'src/main.jsx')],
  outfile: join(out, 'assets/app.js'),
  format: 'esm',
  target: ['es2020'],
  jsx: 'automatic',
  jsxImportSource: 'preact',
  // The logo travels inside the script as a data URL (it is also the desktop's icon source).
  loader: { '.svg': 'dataurl' },
});
await build({
  ...common,
  entryPoints: [join(here, 'src/styles/app.css')],
  outfile: join(out, 'assets/app.css'),
});
copyFileSync(join(here, 'index.html'), join(out, 'index.html'));
