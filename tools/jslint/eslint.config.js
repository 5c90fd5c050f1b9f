// The one style and the lint rules of the project's JavaScript: the page's scripts (web/), the
// browser test (tests/browser/) and the page benchmark (bench/). Run by scripts/lint.
import js from "@eslint/js";
import stylistic from "@stylistic/eslint-plugin";
import globals from "globals";

// What the WebAssembly module's runtime gives the scripts that run with it (--pre-js).
const emscriptenRuntime = {
  Module: "writable", ENV: "readonly", FS: "readonly", IDBFS: "readonly",
  addRunDependency: "readonly", removeRunDependency: "readonly",
};

export default [
  js.configs.recommended,
  {
    plugins: {"@stylistic": stylistic},
    languageOptions: {ecmaVersion: 2022},
    rules: {
      "no-unused-vars": ["error", {args: "none", caughtErrors: "none"}],
      "eqeqeq": ["error", "smart"],
      "prefer-const": "error",
      "no-var": "error",
      "@stylistic/indent": ["error", 2, {SwitchCase: 1}],
      "@stylistic/quotes": ["error", "double", {avoidEscape: true}],
      "@stylistic/semi": ["error", "always"],
      "@stylistic/max-len": ["error", {code: 132, ignoreUrls: true, ignoreStrings: true, ignoreTemplateLiterals: true}],
      "@stylistic/object-curly-spacing": ["error", "never"],
      "@stylistic/array-bracket-spacing": ["error", "never"],
      "@stylistic/comma-spacing": "error",
      "@stylistic/comma-dangle": ["error", "always-multiline"],
      "@stylistic/key-spacing": "error",
      "@stylistic/keyword-spacing": "error",
      "@stylistic/space-infix-ops": "error",
      "@stylistic/space-before-blocks": "error",
      "@stylistic/space-before-function-paren": ["error", {anonymous: "always", named: "never", asyncArrow: "always"}],
      "@stylistic/arrow-spacing": "error",
      "@stylistic/brace-style": ["error", "1tbs", {allowSingleLine: true}],
      "@stylistic/no-trailing-spaces": "error",
      "@stylistic/eol-last": "error",
      "@stylistic/no-multiple-empty-lines": ["error", {max: 1}],
    },
  },
  {
    files: ["web/page.js"],
    languageOptions: {sourceType: "script", globals: {...globals.browser, ...emscriptenRuntime}},
  },
  {
    files: ["web/sw.js"],
    languageOptions: {sourceType: "script", globals: {...globals.serviceworker}},
  },
  {
    files: ["web/node-shims.js"],
    languageOptions: {sourceType: "script", globals: {...globals.node, ...emscriptenRuntime}},
  },
  {
    files: ["tests/browser/*.mjs", "bench/*.mjs"],
    languageOptions: {sourceType: "module", globals: {...globals.node}},
  },
  {
    // Functions puppeteer runs inside the page see the page's globals.
    files: ["tests/browser/*.mjs", "bench/*.mjs"],
    languageOptions: {globals: {...globals.browser, Module: "readonly"}},
  },
];
