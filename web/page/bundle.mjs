// Bundles the page into OUT (by default build/web under the checkout): the
// page and its worker with their npm libraries (esbuild), the HTML and the
// styles, and the gallery (examples/*.qasm with the input each one wants).
// The WebAssembly modules are copied beside them by web/build.
import { build } from 'esbuild';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');
const out = resolve(process.argv[2] ?? join(root, 'build', 'web'));
mkdirSync(out, { recursive: true });

await build({
  entryPoints: { main: join(here, 'main.js'), worker: join(here, 'worker.js') },
  bundle: true,
  format: 'iife',
  target: 'es2020',
  minify: true,
  sourcemap: true,
  outdir: out,
  logLevel: 'warning',
});
for (const f of ['index.html', 'style.css']) copyFileSync(join(here, f), join(out, f));

// Input for the examples that read: enough to show what they do.
const kInput = { echo: 'hello\nworld\n.\n', 'echo-to-end': 'to the end\n', reverse: 'hello, world\n', sum: '1\n2\n3\n0\n' };
const examples = readdirSync(join(root, 'examples'))
  .filter((f) => f.endsWith('.qasm'))
  .sort()
  .map((f) => {
    const name = f.replace(/\.qasm$/, '');
    return { name, text: readFileSync(join(root, 'examples', f), 'utf8'), input: kInput[name] ?? '' };
  });
writeFileSync(join(out, 'examples.json'), JSON.stringify(examples));
