// The page's linter: ESLint's recommended rules and the rules of hooks, over the page's
// sources, its build script and its tests.
import js from '@eslint/js';
import hooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

// The page names its hooks in snake case (`use_sort`); the rules of hooks know a hook by a
// capital after "use". The linted text spells `use_x` as `useZx` (as long, so every position
// holds), which the rules take for a hook.
const snake_hooks = {
  preprocess: (text) => [text.replace(/\buse_(?=[a-z])/g, 'useZ')],
  postprocess: (messages) => messages.flat(),
};

export default [
  { ignores: ['dist/', 'node_modules/'] },
  js.configs.recommended,
  {
    files: ['**/*.{js,jsx,mjs}'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      parserOptions: { ecmaFeatures: { jsx: true } },
      globals: { ...globals.browser },
    },
    plugins: { 'react-hooks': hooks, page: { processors: { 'snake-hooks': snake_hooks } } },
    processor: 'page/snake-hooks',
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
    },
  },
  { files: ['build.mjs', 'eslint.config.js'], languageOptions: { globals: { ...globals.node } } },
  // The page's layers, each importing only those below it: lib (logic), bridge (the backend),
  // the shared components and their folders, and the main window (components/main) over them.
  layer('src/lib/**', /^\.\.\//, 'lib imports only lib: what it needs from above comes as arguments'),
  layer('src/bridge/**', /^\.\.\/(?!lib\/)/, 'bridge imports only bridge and lib'),
  layer('src/components/**', /(^|\/)main\//, 'only the main window imports components/main', 'src/components/main/**'),
];

// An error on an import in `files` (less `ignores`) whose path matches `pattern`.
function layer(files, pattern, message, ignores) {
  return {
    files: [files],
    ...(ignores ? { ignores: [ignores] } : {}),
    rules: { 'no-restricted-imports': ['error', { patterns: [{ regex: pattern.source, message }] }] },
  };
}
