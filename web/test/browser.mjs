// The playground in headless Chromium: links that run programs (their
// output and ending), input typed while a program waits, Stop, the memory
// cap, a malformed link, the assembler's messages, and a debugging session
// (a breakpoint set in the gutter, steps, the stack view).
//
//   node web/test/browser.mjs [SITE] [--chromium PATH] [--screenshot PNG]
//
// SITE is the built site (build/web by default); PNG, when given, gets a
// picture of the page stopped at a breakpoint.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');
const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  if (at < 0) return undefined;
  const [, value] = args.splice(at, 2);
  return value;
};
const chromium = option('--chromium') ?? '/usr/bin/chromium';
const screenshot = option('--screenshot');
const site = resolve(args[0] ?? join(root, 'build', 'web'));

const b64 = (text) => Buffer.from(text).toString('base64url');
const asmLink = (asm, extra = '') => `#asm=${b64(asm)}${extra}`;

let failures = 0;
async function check(name, body) {
  const started = Date.now();
  try {
    await body();
    console.log(`ok   ${name} (${Date.now() - started} ms)`);
  } catch (e) {
    ++failures;
    console.log(`FAIL ${name}: ${e.stack ?? e}`);
  }
}

const profile = mkdtempSync(join(tmpdir(), 'quorin-playground-chromium-'));
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  // A container's /dev/shm may be too small for the browser's shared memory.
  '--disable-dev-shm-usage',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
if (process.getuid?.() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: flags, ignoreDefaultArgs: true });
const isolatedServer = await serve(site);
const plainServer = await serve(site, { isolated: false });
const base = (server) => `http://127.0.0.1:${server.address().port}/index.html`;

async function open(hash, server = isolatedServer) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`  (page error: ${e.message})`));
  await page.goto(base(server) + hash, { waitUntil: 'load' });
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  return page;
}
const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);
async function ending(page, timeout = 20000) {
  await page.waitForFunction(() => document.getElementById('run').disabled === false, { timeout });
  return { output: await text(page, 'output'), status: await text(page, 'status') };
}

// Programs by link, run at once: what #output and #status end with.
const hello = readFileSync(join(root, 'examples', 'hello.qasm'), 'utf8');
const runs = [
  ['hello', asmLink(hello, '&run'), 'Hello, world!\n', 'exited with status 0'],
  ['hello as a raw program file', `#program=${readFileSync(join(root, 'examples', 'hello.qr')).toString('base64url')}&run`,
    'Hello, world!\n', 'exited with status 0'],
  ['a NUL byte in a comment', asmLink('# a\0b\nprint "hi"\nEnd\n', '&run'), 'hi', 'exited with status 0'],
  ['input given up front', asmLink(readFileSync(join(root, 'examples', 'reverse.qasm'), 'utf8'), `&input=${b64('stressed\n')}&run`),
    'desserts\n', 'exited with status 0'],
  ['a failure after output', asmLink('print "ab"\nPush 7\nPush 0\nInfix Modulo\nOutputNum\nEnd\n', '&run'),
    'ab', '\nFail: divide by zero\n\n'],
  ['an empty stack', asmLink('Push 1\nSwap\nEnd\n', '&run'), '', '\nFail: user error\nReason: Can\'t do Swap\n\n'],
  ['the end of the input', asmLink('Push 0\nReadChar\nPush 0\nReadChar\nEnd\n', `&input=${b64('x')}&run`), '',
    '\nFail: end of file\nAction: hGetChar\nHandle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\nFile: <stdin>\n\n'],
  ['filling memory under the page\'s cap', asmLink('Label grow\nPush 1\nJump grow\n', '&run'),
    '', /^\nFail: Out of memory: .*\n$/],
];
for (const [name, hash, output, status] of runs) {
  await check(`run: ${name}`, async () => {
    const page = await open(hash);
    const got = await ending(page, 60000);
    assert.equal(got.output, output);
    if (status instanceof RegExp) assert.match(got.status, status);
    else assert.equal(got.status, status);
    await page.close();
  });
}

// Input typed while the program waits: each line typed gets the next
// prompt (or the end), and End of input ends the input.
const typed = [
  ['sum', ['20', '22', '0'], /^Enter numbers[^]*42\n$/, 'exited with status 0'],
  ['echo-to-end', ['ab', null], /^ab\n$/,
    '\nFail: end of file\nAction: hGetChar\nHandle: {loc=<stdin>,type=readable,binary=False,buffering=line}\nFile: <stdin>\n\n'],
];
for (const [example, lines, output, status] of typed) {
  await check(`run: input typed while the program waits (${example})`, async () => {
    const page = await open(asmLink(readFileSync(join(root, 'examples', `${example}.qasm`), 'utf8'), '&run'));
    for (const line of lines) {
      await page.waitForFunction(() => document.getElementById('status').textContent === 'waiting for input…', { timeout: 10000 });
      const before = await text(page, 'output');
      if (line === null) {
        await page.click('#stdin-end');
        break;
      }
      await page.type('#stdin', line);
      await page.keyboard.press('Enter');
      await page.waitForFunction((b) => document.getElementById('output').textContent !== b, { timeout: 10000 }, before);
    }
    const got = await ending(page);
    assert.match(got.output, output);
    assert.equal(got.status, status);
    await page.close();
  });
}

// Endless programs, silent or writing: the page answers while they run,
// and Stop ends them at once, in the click's own task (well within half a
// second), without waiting on the program. The writing one is stopped once
// its output shows it running.
const endless = [
  ['silent', 'Label forever\nPush 1\nDiscard\nJump forever\n', null, (out) => out === ''],
  ['writing', 'Label forever\nPush \'y\'\nOutputChar\nJump forever\n',
    () => /^y{1000,}/.test(document.getElementById('output').textContent), (out) => /^y{1000,}/.test(out)],
];
for (const [name, asm, running, outputOk] of endless) {
  await check(`run: Stop ends an endless loop at once (${name})`, async () => {
    const page = await open(asmLink(asm, '&run'));
    await new Promise((r) => setTimeout(r, 700));
    if (running) await page.waitForFunction(running, { timeout: 20000 });
    assert.equal(await text(page, 'status'), 'running…');
    assert.equal(await page.evaluate(() => 6 * 7), 42);
    const stopped = await page.evaluate(() => {
      document.getElementById('stop').click();
      return { status: document.getElementById('status').textContent, run: document.getElementById('run').disabled };
    });
    assert.deepEqual(stopped, { status: 'stopped', run: false });
    assert.ok(outputOk(await text(page, 'output')));
    await page.close();
  });
}

const malformed = [
  ['#asm=no*b', /This link cannot be opened: asm: "\*" is not a base64url character/],
  [`#asm=${b64('End\n')}&program=${b64(' ')}`, /both asm and program/],
  ['#script=QQ', /none of asm, program, input and run/],
];
for (const [hash, message] of malformed) {
  await check(`link refused: ${hash.slice(0, 24)}`, async () => {
    const page = await open(hash);
    assert.match(await text(page, 'message'), message);
    assert.equal(await text(page, 'output'), '');
    await page.close();
  });
}

// The page's other ways in: the gallery, a file opened, Share's link,
// Ctrl-Enter.
// The entries of the stack view, bottom first, whichever way it lists them.
async function stackEntries(page) {
  const view = await text(page, 'stack');
  const count = Number(/^value stack: (\d+) entr/.exec(view)?.[1]);
  const entries = [];
  for (const m of view.matchAll(/^ {2}(\d+): (.*?)(?: {2}<- top)?$/gm)) entries[Number(m[1])] = m[2];
  assert.equal(entries.length, count, view);
  return entries;
}
const editorText = (page) => page.$$eval('.cm-line', (ls) => ls.map((l) => l.textContent).join('\n'));
await check('gallery: factorial, run with Ctrl-Enter', async () => {
  const page = await open('');
  await page.select('#gallery', 'factorial');
  assert.equal(await editorText(page), readFileSync(join(root, 'examples', 'factorial.qasm'), 'utf8'));
  await page.click('.cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
  const got = await ending(page);
  assert.match(got.output, /^93326215443944\d{144}\n$/);
  assert.equal(got.status, 'exited with status 0');
  await page.close();
});
await check('a program file opened: raw, its blanks shown, run', async () => {
  const page = await open('');
  const input = await page.$('#open');
  await input.uploadFile(join(root, 'examples', 'hello.qr'));
  await page.waitForFunction(() => document.getElementById('mode').value === 'raw');
  assert.ok((await page.$$('.cm-highlightSpace')).length > 0);
  assert.ok((await page.$$('.cm-linefeed')).length > 0);
  await page.click('#run');
  assert.equal((await ending(page)).output, 'Hello, world!\n');
  await page.close();
});
await check('a file dropped on the page: assembly by its name, run', async () => {
  const page = await open('');
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], 'dropped.qasm'));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, 'print "dropped"\nEnd\n');
  await page.waitForFunction(() => document.getElementById('message').textContent === 'Opened dropped.qasm.');
  assert.equal(await page.$eval('#mode', (e) => e.value), 'asm');
  await page.click('#run');
  assert.equal((await ending(page)).output, 'dropped');
  await page.close();
});
await check('assembly to program file and back: the listing runs the same', async () => {
  const page = await open(asmLink(readFileSync(join(root, 'examples', 'fizzbuzz.qasm'), 'utf8')));
  await page.click('#run');
  const before = (await ending(page)).output;
  await page.select('#mode', 'raw');
  assert.ok((await page.$$('.cm-linefeed')).length > 10);
  await page.select('#mode', 'asm');
  assert.match(await editorText(page), /^ *0: Push 1\n *1: Label L1\n/);
  await page.click('#run');
  const after = await ending(page);
  assert.match(before, /^1\n2\nFizz\n/);
  assert.equal(after.output, before);
  await page.close();
});
await check('Share: a link of the assembly and the input, which opens them again', async () => {
  const asm = 'Push 0\nReadNum\nPush 0\nRetrieve\nOutputNum\nEnd\n';
  const page = await open(asmLink(asm));
  await page.type('#input', '0x2A\n');
  await page.click('#share');
  const link = await page.$eval('#share-link', (e) => e.value);
  const hash = new URL(link).hash;
  assert.equal(Buffer.from(/asm=([^&]*)/.exec(hash)[1], 'base64url').toString(), asm);
  assert.equal(Buffer.from(/input=([^&]*)/.exec(hash)[1], 'base64url').toString(), '0x2A\n');
  await page.close();
  const again = await open(hash + '&run');
  assert.equal(await editorText(again), asm);
  assert.equal((await ending(again)).output, '42');
  await again.close();
});

await check('the editor\'s text kept for the next visit without a link', async () => {
  const asm = '# kept\nprint "again"\nEnd\n';
  const page = await open(asmLink(asm));
  await page.type('#input', 'typed');
  // Kept a moment after the last key: closed once the storage holds it.
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('quorin-playground') ?? 'null')?.input === 'typed',
    { timeout: 20000 });
  await page.close();
  const again = await open('');
  assert.equal(await editorText(again), asm);
  assert.equal(await again.$eval('#input', (e) => e.value), 'typed');
  await again.close();
});

// The assembler's errors (and, when there are none, its warnings) under
// their lines, a caret and tildes under the word.
const assembled = [
  ['Push 1\nOutputnum\nJump nowhere\n', ['^~~~~~~~~ unknown instruction `Outputnum`; did you mean `OutputNum`?']],
  ['Label done\nJump dnoe\n', ['     ^~~~ warning: no Label defines `dnoe`; did you mean `done`?']],
];
for (const [asm, expected] of assembled) {
  await check(`the assembler's messages under their lines: ${JSON.stringify(asm)}`, async () => {
    const page = await open(asmLink(asm));
    await page.waitForSelector('.cm-asm-message', { timeout: 20000 });
    assert.deepEqual(await page.$$eval('.cm-asm-message', (es) => es.map((e) => e.textContent)), expected);
    await page.close();
  });
}
await check('Run refuses an assembly with errors', async () => {
  const page = await open(asmLink('Push 1\nOutputnum\n'));
  await page.click('#run');
  assert.match(await text(page, 'message'), /The assembly has an error: line 2: unknown instruction/);
  assert.equal(await text(page, 'status'), '');
  await page.close();
});

// A debugging session: a breakpoint set in the gutter on line 11, Continue
// to it, the stack and heap views, two steps, the calls, and the run to
// its failure.
const debugged = [
  'Push 3',        // 1
  'Push 42',       // 2
  'Store',         // 3
  'Push 5',        // 4
  'Push 0',        // 5
  'Call sub',      // 6
  'OutputNum',     // 7
  'End',           // 8
  'Label sub',     // 9
  'Push 7',        // 10
  'Push 0',        // 11
  'Infix Divide',  // 12
  'Dup',           // 13
  'Return',        // 14
].join('\n') + '\n';
async function debugSession(server, pictured) {
  const page = await open(asmLink(debugged), server);
  if (pictured) await page.setViewport({ width: 1360, height: 860 });
  const gutterLine = async (n) => {
    // The gutter's elements, one per line, after its hidden spacer.
    const boxes = await page.$$('.cm-breakpoint-gutter .cm-gutterElement:not([style*="hidden"])');
    await boxes[n - 1].click();
  };
  await gutterLine(11);
  assert.equal(await page.$$eval('.cm-gutterElement:not([style*="hidden"]) .cm-breakpoint-dot', (d) => d.length), 1);
  await page.click('#debug');
  const idle = () => page.waitForFunction(() => !document.getElementById('step').disabled, { timeout: 20000 });
  const current = () => page.$eval('.cm-current-step', (e) => e.textContent);
  await idle();
  assert.equal(await current(), 'Push 3');
  assert.match(await text(page, 'stack'), /^value stack: 0 entries/);
  // The program stays as it is while its session runs.
  await page.click('.cm-content');
  await page.keyboard.type('x');
  assert.equal(await editorText(page), debugged);
  // A breakpoint set while the session runs, on line 6: the first stop.
  await gutterLine(6);
  await idle();
  await page.click('#continue');
  await idle();
  assert.equal(await current(), 'Call sub');
  await page.click('#continue');
  await idle();
  assert.equal(await current(), 'Push 0');
  assert.match(await text(page, 'console'), /Breakpoint 1, position 10: Push 0 {2}at program\.qasm:11:1/);
  assert.deepEqual(await stackEntries(page), ['5', '0', '7']);
  assert.match(await text(page, 'heap'), /^heap: cells 0 to below 4 readable\n[^]*\n {2}3: 42\n$/);
  await page.click('#step');
  await idle();
  await page.click('#step');
  await idle();
  assert.equal(await current(), 'Dup');
  // One step back and forth again: the same stop.
  await page.click('#back');
  await idle();
  assert.equal(await current(), 'Infix Divide');
  assert.deepEqual(await stackEntries(page), ['5', '0', '7', '0']);
  await page.click('#step');
  await idle();
  assert.equal(await current(), 'Dup');
  // The quotient is not needed yet: shown as failed, never computed.
  assert.deepEqual(await stackEntries(page), ['5', '0', 'failed (raises "divide by zero" when needed)']);
  assert.match(await text(page, 'calls'), /#0 position 12 in sub, called at position 5 \(program\.qasm:6:1\)/);
  if (pictured) await page.screenshot({ path: pictured });
  // A heap command typed below the buttons is the heap view's from then on.
  await page.type('#command', 'heap 3 3');
  await page.keyboard.press('Enter');
  await idle();
  assert.equal(await text(page, 'heap'), 'heap: cells 0 to below 4 readable\n  3: 42\n');
  await page.keyboard.press('F10');  // Step over
  await idle();
  assert.equal(await text(page, 'heap'), 'heap: cells 0 to below 4 readable\n  3: 42\n');
  assert.equal(await current(), 'Return');
  await page.click('#continue');
  await page.waitForFunction(() => document.getElementById('run').disabled === false, { timeout: 20000 });
  assert.equal(await text(page, 'status'), 'exited with status 1');
  assert.match(await text(page, 'console'), /\nFail: divide by zero\n/);
  await page.close();
}
// A raw program file: lines 1 to 3 hold Push 1, Push 2 and Infix Plus
// (with the start of OutputNum), so a breakpoint on line 2 is position 1.
await check('debugger: a raw program file, its lines from the decoder', async () => {
  const raw = 'a   \t\nb   \t \nc\t   \t\n \t\n\n\n';
  const page = await open(`#program=${b64(raw)}`);
  const boxes = await page.$$('.cm-breakpoint-gutter .cm-gutterElement:not([style*="hidden"])');
  await boxes[1].click();
  await page.click('#debug');
  const idle = () => page.waitForFunction(() => !document.getElementById('step').disabled, { timeout: 20000 });
  const currentLine = () => page.$eval('.cm-current-step', (e) => [...e.parentNode.children].indexOf(e) + 1);
  await idle();
  assert.equal(await currentLine(), 1);
  await page.click('#continue');
  await idle();
  assert.equal(await currentLine(), 2);
  assert.deepEqual(await stackEntries(page), ['1']);
  await page.click('#step');
  await idle();
  assert.equal(await currentLine(), 3);
  await page.click('#continue');
  await page.waitForFunction(() => document.getElementById('run').disabled === false, { timeout: 20000 });
  assert.equal(await text(page, 'output'), '3');
  assert.equal(await text(page, 'status'), 'exited with status 0');
  await page.close();
});
// A run begun again in the session (run typed) writes its output afresh.
for (const [how, server] of [['isolated', isolatedServer], ['not isolated', plainServer]]) {
  await check(`debugger: run again, the output written afresh (${how})`, async () => {
    const page = await open(asmLink('print "a"\nPush 1\nDiscard\nEnd\n'), server);
    const boxes = await page.$$('.cm-breakpoint-gutter .cm-gutterElement:not([style*="hidden"])');
    await boxes[1].click();
    await page.click('#debug');
    const idle = () => page.waitForFunction(() => !document.getElementById('step').disabled, { timeout: 20000 });
    await idle();
    await page.keyboard.press('F8');  // Continue
    await idle();
    assert.equal(await text(page, 'output'), 'a');
    await page.type('#command', 'run');
    await page.keyboard.press('Enter');
    await idle();
    assert.match(await text(page, 'console'), /\(qdb\) run\n[^]*Breakpoint 1, position 2: Push 1/);
    assert.equal(await text(page, 'output'), 'a');
    await page.click('#continue');
    await page.waitForFunction(() => document.getElementById('run').disabled === false, { timeout: 20000 });
    assert.equal(await text(page, 'output'), 'a');
    assert.equal(await text(page, 'status'), 'exited with status 0');
    await page.close();
  });
}
// Going back runs the program again from its start, its output not written
// a second time.
for (const [how, server] of [['isolated', isolatedServer], ['not isolated', plainServer]]) {
  await check(`debugger: steps back, the output written once (${how})`, async () => {
    const page = await open(asmLink('print "ab"\nPush 1\nPush 2\nDiscard\nDiscard\nEnd\n'), server);
    const boxes = await page.$$('.cm-breakpoint-gutter .cm-gutterElement:not([style*="hidden"])');
    await boxes[2].click();
    await page.click('#debug');
    const idle = () => page.waitForFunction(() => !document.getElementById('step').disabled, { timeout: 20000 });
    const current = () => page.$eval('.cm-current-step', (e) => e.textContent);
    await idle();
    await page.click('#continue');
    await idle();
    await page.click('#step');
    await idle();
    assert.equal(await current(), 'Discard');
    assert.equal(await text(page, 'output'), 'ab');
    for (const back of ['Push 2', 'Push 1']) {
      await page.click('#back');
      await idle();
      assert.equal(await current(), back);
      assert.equal(await text(page, 'output'), 'ab');
    }
    await page.click('#continue');
    await idle();
    assert.equal(await current(), 'Push 2');
    await page.click('#continue');
    await page.waitForFunction(() => document.getElementById('run').disabled === false, { timeout: 20000 });
    assert.equal(await text(page, 'output'), 'ab');
    assert.equal(await text(page, 'status'), 'exited with status 0');
    await page.close();
  });
}
await check('debugger: breakpoint, steps and the stack view (cross-origin isolated)', () => debugSession(isolatedServer, screenshot));
await check('debugger: the same on a page that is not isolated (each step replayed)', () => debugSession(plainServer));

await browser.close();
isolatedServer.close();
plainServer.close();
rmSync(profile, { recursive: true, force: true });
if (failures) {
  console.log(`${failures} browser check(s) failed`);
  process.exit(1);
}
console.log('all browser checks passed');
