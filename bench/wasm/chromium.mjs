// Times quorin built for wasm32 in headless Chromium against the native
// quorin, on programs that bench/run has assembled:
//
//   node bench/wasm/chromium.mjs --native QUORIN --module-dir DIR --work DIR
//        [--runs N] [--cold] [--chromium PATH] WORKLOAD=PROGRAM[:INPUT] ...
//
// Serves the page (page.html), the module (DIR/quorin.js, quorin.wasm) and
// the work folder's files on 127.0.0.1, opens the page once per workload,
// and prints a Markdown table of the median seconds of each and their ratio.
// The page compiles the module once and, unless --cold, warms it up with a
// short loop first; it times callMain alone (not the compilation); the native
// runs are timed the same way, from start to exit, with the same files as
// standard input and output.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import os from 'node:os';

// How long one workload's page may take (its runs and the warm-up).
const kPageLimitSeconds = 600;

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const opt = { runs: 3, chromium: 'chromium' };
const jobs = [];
for (let i = 0; i < args.length; i++) {
  const a = args[i];
  if (a === '--native') opt.native = args[++i];
  else if (a === '--module-dir') opt.moduleDir = args[++i];
  else if (a === '--work') opt.work = args[++i];
  else if (a === '--runs') opt.runs = Number(args[++i]);
  else if (a === '--chromium') opt.chromium = args[++i];
  else if (a === '--cold') opt.cold = true;
  else {
    const m = /^([^=]+)=([^:]+)(?::(.+))?$/.exec(a);
    if (!m) { console.error(`chromium.mjs: not WORKLOAD=PROGRAM[:INPUT]: ${a}`); process.exit(2); }
    jobs.push({ name: m[1], program: m[2], input: m[3] });
  }
}
if (!opt.native || !opt.moduleDir || !opt.work || jobs.length === 0) {
  console.error('usage: node bench/wasm/chromium.mjs --native QUORIN --module-dir DIR --work DIR [--runs N] [--chromium PATH] WORKLOAD=PROGRAM[:INPUT] ...');
  process.exit(2);
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

function nativeRun(job) {
  const inFd = fs.openSync(job.input ? path.join(opt.work, job.input) : '/dev/null', 'r');
  const outPath = path.join(opt.work, 'wasm-native.out');
  const outFd = fs.openSync(outPath, 'w');
  const t0 = process.hrtime.bigint();
  const r = spawnSync(opt.native, [path.join(opt.work, job.program)], { stdio: [inFd, outFd, 'pipe'] });
  const s = Number(process.hrtime.bigint() - t0) / 1e9;
  fs.closeSync(inFd);
  fs.closeSync(outFd);
  return { s, status: r.status, output: fs.readFileSync(outPath) };
}

function pageRun(job, port) {
  return new Promise((resolve) => {
    const q = new URLSearchParams({ program: job.program, runs: String(opt.runs), warmup: opt.cold ? '0' : '1' });
    if (job.input) q.set('input', job.input);
    pending = resolve;
    // A profile of its own: a browser left running with another would be
    // handed the page instead.
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorin-bench-chromium-'));
    const flags = ['--headless=new', '--disable-gpu', '--no-first-run', '--user-data-dir=' + profile];
    if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
    browser = spawn(opt.chromium, [...flags, `http://127.0.0.1:${port}/page.html?${q}`], { stdio: 'ignore' });
    const timer = setTimeout(() => {
      if (pending === resolve) {
        pending = null;
        if (browser) browser.kill();
        resolve({ error: `no result after ${kPageLimitSeconds} s` });
      }
    }, kPageLimitSeconds * 1000);
    browser.on('exit', () => {
      clearTimeout(timer);
      fs.rmSync(profile, { recursive: true, force: true });
    });
  });
}

let pending = null;
let browser = null;
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  if (req.method === 'POST' && url.pathname === '/result') {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      res.end('ok');
      if (browser) browser.kill();
      browser = null;
      const done = pending;
      pending = null;
      done(JSON.parse(Buffer.concat(chunks).toString()));
    });
    return;
  }
  let file;
  if (url.pathname === '/page.html') file = path.join(here, 'page.html');
  else if (url.pathname === '/quorin.js' || url.pathname === '/quorin.wasm') file = path.join(opt.moduleDir, url.pathname.slice(1));
  else if (url.pathname.startsWith('/files/')) file = path.join(opt.work, path.basename(decodeURIComponent(url.pathname)));
  if (!file || !fs.existsSync(file)) { res.statusCode = 404; res.end(); return; }
  res.setHeader('Content-Type', types[path.extname(file)] || 'application/octet-stream');
  fs.createReadStream(file).pipe(res);
});
server.listen(0, '127.0.0.1', async () => {
  const port = server.address().port;
  const version = spawnSync(opt.chromium, ['--version'], { encoding: 'utf8' }).stdout.trim();
  console.log(`Chromium: ${version}; node ${process.version}; ${opt.runs} runs each, median seconds\n`);
  console.log('| workload | native tier off s | wasm in Chromium s | wasm ÷ native |');
  console.log('|---|---:|---:|---:|');
  let failed = false;
  for (const job of jobs) {
    const native = [];
    let expected = null;
    for (let i = 0; i < opt.runs; i++) {
      const r = nativeRun(job);
      native.push(r.s);
      expected = r.output;
    }
    const page = await pageRun(job, port);
    if (page.error) { console.log(`| ${job.name} | page error: ${page.error.split('\n')[0]} | | |`); failed = true; continue; }
    const got = Buffer.from(page.output);
    const same = page.outputLength === expected.length && got.equals(expected.subarray(0, got.length));
    const n = median(native);
    const w = median(page.times);
    console.log(`| ${job.name} | ${n.toFixed(3)} | ${w.toFixed(3)} | ${(w / n).toFixed(2)}${same ? '' : ' (OUTPUT DIFFERS)'} |`);
    if (!same) failed = true;
  }
  server.close();
  process.exit(failed ? 1 : 0);
});
