// The playground page: the editor, Run and Stop, the program's input and
// output, the debugger's views, links that carry a program, and the gallery.
import { Channel, canWait } from './channel.js';
import { LinkError, makeLink, parseLink } from './links.js';
import { EditorView } from '@codemirror/view';
import {
  breakpointLines,
  createEditor,
  setCurrentLine,
  setEditable,
  setMessages,
  setMode,
} from './editor.js';

const kAssemblyName = 'program.qasm';
// The largest memory a run may take (WebAssembly pages of 64 KiB): a
// program that needs more ends with quorin's out-of-memory failure.
const kMemoryPages = (512 << 20) >> 16;
const kShownOutput = 1 << 20;  // the output shown in full up to this many characters

const $ = (id) => document.getElementById(id);
const ui = {
  mode: $('mode'), run: $('run'), stop: $('stop'), debug: $('debug'), share: $('share'), shareLink: $('share-link'),
  gallery: $('gallery'), open: $('open'), message: $('message'), input: $('input'), output: $('output'),
  status: $('status'), exit: $('exit'), stdinRow: $('stdin-row'), stdin: $('stdin'), stdinSend: $('stdin-send'),
  stdinEnd: $('stdin-end'), stack: $('stack'), heap: $('heap'), calls: $('calls'), console: $('console'),
  command: $('command'), step: $('step'), next: $('next'), continue: $('continue'), finish: $('finish'), back: $('back'),
  isolation: $('isolation'), debugPanel: $('debug-panel'),
};

let kind = 'asm';
let assembler = null;  // the playground module on this thread: the assembler and the places of a program
let job = null;        // the run or debugging session in progress

function say(text) {
  ui.message.textContent = text;
  ui.message.hidden = !text;
}

// ---- the modules, compiled once

// Each run and each session instantiates its module in a worker of its own,
// from the WebAssembly.Module compiled here once and handed to it: V8's
// optimised code for the run loop, made after the loop has run a while and
// taken at its next call, then serves every later run (a module compiled
// afresh in each worker runs its loop on the baseline code throughout).
// null when it cannot be compiled here: the worker then loads it itself.
const compiledModules = new Map();
function compiled(file) {
  if (!compiledModules.has(file)) {
    compiledModules.set(file, (async () => {
      try {
        return await WebAssembly.compileStreaming(fetch(file));
      } catch {
        // A server that does not say application/wasm.
        return await WebAssembly.compile(await (await fetch(file)).arrayBuffer());
      }
    })().catch(() => null));
  }
  return compiledModules.get(file);
}
// Emscripten's hook that instantiates a module compiled before.
const fromCompiled = (wasm) => (imports, done) => {
  WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
  return {};
};

// A warm-up run of the interpreter after the page loads, off this thread:
// a loop long enough for V8 to optimise the run loop, the module's code for
// it then ready for the user's runs. A run waits for it, at most kWarmUpMost
// milliseconds.
const kWarmUpMost = 1500;
const kWarmUpCount = 300000;
function warmUpProgram() {
  // Push kWarmUpCount, then count down to 0 and End.
  const bits = kWarmUpCount.toString(2).replace(/0/g, ' ').replace(/1/g, '\t');
  return new TextEncoder().encode('   ' + bits + '\n' + '\n   \n' + ' \n ' + '\n\t \t\n' + '   \t\n' + '\t  \t' +
    '\n \n \n' + '\n  \t\n' + '\n\n\n');
}
let warmedUp = null;
function warmUp() {
  warmedUp = (async () => {
    const wasm = await compiled('quorin.wasm');
    if (!wasm) return;
    const worker = new Worker('worker.js');
    await new Promise((resolve) => {
      worker.onmessage = (e) => (e.data.type === 'exit' || e.data.type === 'broken') && resolve();
      worker.onerror = resolve;
      worker.postMessage({ type: 'run', program: warmUpProgram(), input: '', channel: null, memoryPages: kMemoryPages, wasm });
    });
    worker.terminate();
  })().catch(() => {});
  return warmedUp;
}
const warm = () => Promise.race([warmedUp ?? Promise.resolve(), new Promise((r) => setTimeout(r, kWarmUpMost))]);

// ---- the assembler, in the page

const assemblerReady = (async () => {
  const wasm = await compiled('playground.wasm');
  assembler = await self.createPlayground({
    print: () => {},
    printErr: () => {},
    ...(wasm ? { instantiateWasm: fromCompiled(wasm) } : {}),
  });
  return assembler;
})().catch((e) => {
  say('The assembler could not be loaded: ' + e);
});

function latin1ToBytes(text) {
  return Uint8Array.from(text, (c) => c.charCodeAt(0));
}

// Calls `f(pointer, size)` with `bytes` in the module's memory; the JSON
// text it answers, parsed.
function withBytes(bytes, f) {
  const at = assembler._malloc(bytes.length + 1);
  assembler.HEAPU8.set(bytes, at);
  try {
    return JSON.parse(assembler.UTF8ToString(f(at, bytes.length)));
  } finally {
    assembler._free(at);
  }
}

function assemble(text) {
  const answer = withBytes(new TextEncoder().encode(text), (at, size) =>
    assembler.ccall('qp_assemble', 'number', ['number', 'number', 'string'], [at, size, kAssemblyName]));
  answer.bytes = latin1ToBytes(answer.program);
  return answer;
}

function placesOf(bytes) {
  return withBytes(bytes, (at, size) => assembler._qp_places(at, size));
}

function disassemble(bytes) {
  return withBytes(bytes, (at, size) => assembler._qp_disassemble(at, size));
}

const editor = createEditor($('editor'), {
  onChange: () => scheduleCheck(),
  onToggleBreakpoint: (line, on) => job?.debugging && job.toggleBreakpoint(line, on),
  onRun: () => !ui.run.disabled && begin(RunJob),
});
const text = () => editor.state.doc.toString();

// What the editor holds is kept in the browser's storage, and comes back
// when the page is opened again without a link.
const kKept = 'quorin-playground';
function keep() {
  try {
    localStorage.setItem(kKept, JSON.stringify({ kind, text: text(), input: ui.input.value }));
  } catch {
    // Storage may be full or refused: the page works without it.
  }
}
function kept() {
  try {
    const k = JSON.parse(localStorage.getItem(kKept) ?? 'null');
    return k && (k.kind === 'asm' || k.kind === 'raw') && typeof k.text === 'string' ? k : null;
  } catch {
    return null;
  }
}

let checkTimer = 0;
function scheduleCheck() {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(() => {
    check();
    keep();
  }, 150);
}
function check() {
  if (kind !== 'asm' || !assembler) return;
  const a = assemble(text());
  editor.dispatch({
    effects: setMessages.of([...a.errors, ...a.warnings.map((w) => ({ ...w, warning: true }))]),
  });
}

// The program to run: assembled from the editor, or the raw file itself.
function currentProgram() {
  if (kind === 'raw') return { bytes: new TextEncoder().encode(text()), map: null, asm: null };
  const a = assemble(text());
  check();
  if (!a.ok) {
    const first = a.errors[0];
    say(`The assembly has ${a.errors.length === 1 ? 'an error' : a.errors.length + ' errors'}: line ${first.line}: ${first.message}`);
    return null;
  }
  return { bytes: a.bytes, map: latin1ToBytes(a.map), asm: text() };
}

function load(newKind, content) {
  kind = newKind;
  ui.mode.value = kind;
  setMode(editor, kind, content);
  check();
}

// ---- output

class Screen {
  constructor(element) {
    this.element = element;
    this.decoder = new TextDecoder();
    this.shown = 0;
    this.element.textContent = '';
  }
  write(bytes) {
    const t = this.decoder.decode(bytes, { stream: true });
    if (this.shown >= kShownOutput) return;
    const part = t.slice(0, kShownOutput - this.shown);
    this.shown += part.length;
    this.element.append(part);
    if (this.shown >= kShownOutput) this.element.append('\n[... the rest of the output is not shown]');
    this.element.scrollTop = this.element.scrollHeight;
  }
  end() {
    this.write(new Uint8Array(0));
    this.element.append(this.decoder.decode());
  }
}

function setRunning(running) {
  ui.run.disabled = running;
  ui.debug.disabled = running;
  ui.stop.disabled = !running;
}

// ---- a run, or a debugging session: one worker each

class Job {
  constructor(debugging) {
    this.debugging = debugging;
    this.channel = Channel.create();
    this.pendingInput = null;  // typed before the program asks
    this.pendingEnd = false;   // the end of the input, typed before the program asks
    this.waitingForInput = false;
    this.input = ui.input.value;  // given up front (the same for every replay)
    this.started = performance.now();
    this.screen = new Screen(ui.output);
    this.errors = new TextDecoder();
    this.errText = '';
    this.ended = false;
    ui.status.textContent = 'running…';
    ui.status.className = 'running';
    ui.exit.textContent = '';
    setRunning(true);
  }

  // Whether the program's input is asked for while it runs.
  get interactive() {
    return this.channel !== null && this.input === '';
  }

  async spawn(message) {
    const worker = new Worker('worker.js');
    this.worker = worker;
    worker.onmessage = (e) => this.receive(e.data);
    worker.onerror = (e) => this.broken(e.message || 'the worker failed');
    const full = {
      ...message,
      input: this.interactive ? null : this.input,
      channel: this.channel ? this.channel.buffer : null,
      memoryPages: kMemoryPages,
    };
    const run = message.type === 'run';
    const wasm = await compiled(run ? 'quorin.wasm' : 'playground.wasm');
    if (run) await warm();
    // Stopped meanwhile: the worker is gone, and the message with it.
    worker.postMessage({ ...full, wasm });
  }

  receive(m) {
    if (m.type === 'out') this.screen.write(m.bytes);
    else if (m.type === 'err') this.stderr(m.bytes);
    else if (m.type === 'need' && m.what === 'input') this.needInput();
    else if (m.type === 'need' && m.what === 'command') this.needCommand();
    else if (m.type === 'exit') this.exit(m.status);
    else if (m.type === 'broken') this.broken(m.message);
  }

  stderr(bytes) {
    this.errText += this.errors.decode(bytes, { stream: true });
  }

  needInput() {
    if (this.pendingInput) {
      this.pendingInput = this.channel.answer(this.pendingInput);
      return;
    }
    if (this.pendingEnd) {
      this.channel.answer(null);
      return;
    }
    this.waitingForInput = true;
    ui.stdinRow.hidden = false;
    ui.status.textContent = 'waiting for input…';
    ui.stdin.focus();
  }

  // A line typed for the program (null: the end of the input).
  give(bytes) {
    if (!this.waitingForInput) {
      if (bytes && !this.pendingEnd) this.pendingInput = this.pendingInput ? concat(this.pendingInput, bytes) : bytes;
      if (!bytes) this.pendingEnd = true;
      return;
    }
    this.waitingForInput = false;
    ui.status.textContent = 'running…';
    this.channel.answer(bytes);
  }

  finish() {
    this.ended = true;
    setEditable(editor, true);
    this.worker?.terminate();
    ui.stdinRow.hidden = true;
    setRunning(false);
    if (job === this) job = null;
  }

  exit(status) {
    this.screen.end();
    this.errText += this.errors.decode();
    ui.status.textContent = this.errText !== '' ? this.errText : `exited with status ${status}`;
    ui.status.className = status === 0 ? 'ended' : 'failed';
    ui.exit.textContent = `exit status ${status}, after ${Math.round(performance.now() - this.started)} ms`;
    this.finish();
  }

  broken(message) {
    ui.status.textContent = 'The playground failed: ' + message;
    ui.status.className = 'failed';
    this.finish();
  }

  stop() {
    this.screen.end();
    ui.status.textContent = 'stopped';
    ui.status.className = 'failed';
    ui.exit.textContent = '';
    this.finish();
  }
}

function concat(a, b) {
  const c = new Uint8Array(a.length + b.length);
  c.set(a);
  c.set(b, a.length);
  return c;
}

class RunJob extends Job {
  constructor(program) {
    super(false);
    this.spawn({ type: 'run', program: program.bytes });
  }
}

// A debugging session: the debugger's own commands, one at a time; what
// it says to each is shown as it says it, and its stack, heap and calls
// replies fill the views. A page that cannot wait runs the session again
// for each step, with every command so far (the run is the same each
// time: the same program and the same input).
const kResumes = new Set(['start', 'run', 'step', 'next', 'continue', 'finish', 'reverse-step', 'reverse-next', 'reverse-continue']);
const kViews = ['stack', 'heap', 'calls'];
const loud = (text) => ({ text, quiet: false });
const quiet = (text) => ({ text, quiet: true });
class DebugJob extends Job {
  constructor(program) {
    super(true);
    this.program = program;
    this.places = kind === 'raw' ? placesOf(program.bytes) : null;
    this.queue = [];
    this.awaiting = undefined;  // the command whose reply comes next (undefined: the session's first words)
    this.idle = false;
    this.numbers = new Map();   // breakpoint line -> the debugger's number
    this.replay = this.channel === null;
    this.history = [];
    this.runs = 0;
    ui.console.textContent = '';
    for (const view of kViews) ui[view].textContent = '';
    ui.debugPanel.classList.add('active');
    setEditable(editor, false);
    const first = breakpointLines(editor).map((line) => this.breakCommand(line)).filter(Boolean);
    // The views' commands, asked after each stop: `heap 0 40` typed below
    // the buttons becomes the heap view's from then on.
    this.views = new Map(kViews.map((v) => [v, v]));
    this.queue.push(...[...first, 'start'].map(loud), ...this.viewCommands());
  }

  get interactive() {
    return !this.replay && super.interactive;
  }

  viewCommands() {
    return [...this.views.values()].map(quiet);
  }

  // A resume and the views after it.
  resume(command) {
    this.send([loud(command), ...this.viewCommands()]);
  }

  breakCommand(line) {
    if (!this.places) return `break ${kAssemblyName}:${line}`;
    const position = this.places.lines.findIndex((l) => l >= line);
    return position < 0 ? null : `break ${position}`;
  }

  lineOf(position) {
    if (this.places) return this.places.lines[position] ?? 0;
    return 0;
  }

  toggleBreakpoint(line, on) {
    if (on) {
      const c = this.breakCommand(line);
      if (c) this.send([loud(c)]);
    } else if (this.numbers.has(line)) {
      this.send([loud(`delete ${this.numbers.get(line)}`)]);
      this.numbers.delete(line);
    }
  }

  // Commands to send, each {text, quiet}: a quiet one (the views asked
  // for after each stop) fills its view without a line in the transcript.
  send(commands) {
    if (this.ended) return;
    this.queue.push(...commands);
    if (this.replay) {
      if (!this.idle && this.worker) return;
      this.spawnReplay();
    } else if (this.idle) {
      this.pump();
    }
  }

  spawnReplay() {
    this.worker?.terminate();
    this.replayed = this.history.length;
    this.history.push(...this.queue);
    this.queue = [];
    this.replies = 0;
    this.runs = 0;
    this.idle = false;
    this.showIdle();
    this.screen = new Screen(ui.output);
    this.errText = '';
    this.spawn(this.sessionMessage(this.history));
  }

  sessionMessage(commands) {
    return {
      type: 'debug', program: this.program.bytes, map: this.program.map, asm: this.program.asm,
      commands: commands && commands.map((c) => c.text),
    };
  }

  start() {
    if (this.replay) this.spawnReplay();
    else this.spawn(this.sessionMessage(null));
  }

  needCommand() {
    const reply = this.errText.endsWith('(qdb) ') ? this.errText.slice(0, -6) : this.errText;
    this.errText = '';
    if (this.replay) {
      const k = this.replies++;
      const command = k === 0 ? undefined : this.history[k - 1];
      if (k === 0 && this.replayed > 0) return;
      if (k === 0 || k > this.replayed) this.reply(command, reply);
      if (k < this.history.length) this.beforeCommand(this.history[k]);
      if (k === this.history.length) this.idle = true;
      if (this.idle && this.finished) this.finish();
      return;
    }
    this.reply(this.awaiting, reply);
    this.idle = true;
    this.pump();
  }

  // A run begun again (run, start) writes its output afresh.
  beforeCommand(sent) {
    if (!/^(run|start)$/.test(sent.text.split(' ')[0])) return;
    if (this.runs++ > 0) this.screen = new Screen(ui.output);
  }

  pump() {
    if (this.idle && this.queue.length === 0 && this.finished) {
      this.finish();
      return;
    }
    if (!this.idle || this.queue.length === 0) {
      this.showIdle();
      return;
    }
    this.idle = false;
    this.showIdle();
    this.awaiting = this.queue.shift();
    this.beforeCommand(this.awaiting);
    this.channel.answer(new TextEncoder().encode(this.awaiting.text + '\n'));
    if (!this.finished) ui.status.textContent = 'running…';
  }

  showIdle() {
    for (const b of [ui.step, ui.next, ui.continue, ui.finish, ui.back, ui.command]) b.disabled = !this.idle;
    if (this.idle && !this.ended && !this.finished) ui.status.textContent = 'stopped by the debugger';
  }

  reply(sent, said) {
    if (!sent?.quiet) {
      if (sent !== undefined) ui.console.append(`(qdb) ${sent.text}\n`);
      ui.console.append(said);
      ui.console.scrollTop = ui.console.scrollHeight;
    }
    if (sent === undefined) return;
    const command = sent.text;
    const word = command.split(' ')[0];
    if (kViews.includes(word)) {
      if (!sent.quiet) this.views.set(word, command);
      ui[word].textContent = said;
      return;
    }
    if (word === 'break') {
      const m = /Breakpoint (\d+) at position (\d+)/.exec(said);
      const line = this.places ? this.lineOf(Number(m?.[2])) : Number(/:(\d+)$/.exec(command)?.[1]);
      if (m) this.numbers.set(line, Number(m[1]));
      return;
    }
    if (!kResumes.has(word)) return;
    const ending = /The program (performed End|failed) at position \d+ \(status (\d+)\)/.exec(said);
    if (ending) {
      this.finished = true;
      editor.dispatch({ effects: setCurrentLine.of(0) });
      ui.status.textContent = `exited with status ${ending[2]}`;
      ui.status.className = ending[2] === '0' ? 'ended' : 'failed';
      ui.exit.textContent = `exit status ${ending[2]}`;
      return;
    }
    // The stop: its last "position N: ...  at program.qasm:LINE:COLUMN".
    const stops = [...said.matchAll(/position (\d+)(?:: [^\n]*?(?: {2}at [^\n]*:(\d+):\d+)?)?$/gm)];
    const stop = stops[stops.length - 1];
    if (!stop) return;
    const line = this.places ? this.lineOf(Number(stop[1])) : Number(stop[2] ?? 0);
    editor.dispatch({ effects: setCurrentLine.of(line) });
    if (line > 0) {
      const pos = editor.state.doc.line(Math.min(line, editor.state.doc.lines)).from;
      editor.dispatch({ effects: EditorView.scrollIntoView(pos, { y: 'center' }) });
    }
  }

  exit(status) {
    if (this.replay && !this.finished) {
      // The session ran out of commands: it waits for the next step.
      this.screen.end();
      this.idle = true;
      this.worker?.terminate();
      this.worker = null;
      if (this.queue.length) this.spawnReplay();
      else this.showIdle();
      return;
    }
    editor.dispatch({ effects: setCurrentLine.of(0) });
    this.screen.end();
    const text = ui.status.textContent;
    this.finish();
    ui.status.textContent = this.finished ? text : `exited with status ${status}`;
    for (const b of [ui.step, ui.next, ui.continue, ui.finish, ui.back, ui.command]) b.disabled = true;
  }

  stop() {
    editor.dispatch({ effects: setCurrentLine.of(0) });
    for (const b of [ui.step, ui.next, ui.continue, ui.finish, ui.back, ui.command]) b.disabled = true;
    super.stop();
  }
}


// ---- the controls

function begin(Kind) {
  say('');
  if (!assembler) return;
  job?.stop();
  const program = currentProgram();
  if (!program) return;
  job = new Kind(program);
  if (Kind === DebugJob) job.start();
}

ui.run.onclick = () => begin(RunJob);
ui.debug.onclick = () => begin(DebugJob);
ui.stop.onclick = () => job?.stop();
for (const [button, command] of [[ui.step, 'step'], [ui.next, 'next'], [ui.continue, 'continue'], [ui.finish, 'finish'], [ui.back, 'reverse-step']])
  button.onclick = () => job?.debugging && job.resume(command);
// The debugger's keys, as in the browsers' own: F8 continues, F10 steps
// over, F11 steps, Shift-F11 finishes the call; Shift-F10 steps back.
document.addEventListener('keydown', (e) => {
  const button = { F8: ui.continue, F10: e.shiftKey ? ui.back : ui.next, F11: e.shiftKey ? ui.finish : ui.step }[e.key];
  if (!button || !job?.debugging) return;
  e.preventDefault();
  if (!button.disabled) button.click();
});
ui.command.onkeydown = (e) => {
  if (e.key !== 'Enter' || !job?.debugging || ui.command.value.trim() === '') return;
  const c = ui.command.value.trim();
  ui.command.value = '';
  if (kResumes.has(c.split(' ')[0])) job.resume(c);
  else job.send([loud(c)]);
};
ui.stdin.onkeydown = (e) => {
  if (e.key === 'Enter') {
    job?.give(new TextEncoder().encode(ui.stdin.value + '\n'));
    ui.stdin.value = '';
  } else if (e.key === 'd' && e.ctrlKey) {
    e.preventDefault();
    job?.give(null);
  }
};
ui.stdinSend.onclick = () => {
  job?.give(new TextEncoder().encode(ui.stdin.value + '\n'));
  ui.stdin.value = '';
};
ui.stdinEnd.onclick = () => job?.give(null);
ui.mode.onchange = () => {
  // Switching keeps the program: the assembly becomes its program file, a
  // program file its listing (as quorin-dis writes it, which assembles
  // back to the same instructions).
  const next = ui.mode.value;
  if (next === kind) return;
  if (next === 'raw') {
    const a = assemble(text());
    if (!a.ok) {
      ui.mode.value = kind;
      say(`The assembly has errors: line ${a.errors[0].line}: ${a.errors[0].message}`);
      return;
    }
    load('raw', new TextDecoder().decode(a.bytes));
  } else {
    const d = disassemble(new TextEncoder().encode(text()));
    load('asm', d.listing);
    say(d.stopped ? `Decoding stops at ${d.reason}; the rest of the file is kept as raw lines.` : '');
  }
};

ui.share.onclick = async () => {
  const link = kind === 'asm'
    ? makeLink({ asm: text(), input: ui.input.value })
    : makeLink({ program: new TextEncoder().encode(text()), input: ui.input.value });
  const url = location.href.replace(/#.*$/, '') + link;
  history.replaceState(null, '', link);
  ui.shareLink.value = url;
  ui.shareLink.hidden = false;
  ui.shareLink.select();
  try {
    await navigator.clipboard.writeText(url);
    say('The link is copied.');
  } catch {
    say('');
  }
};

// A file opened or dropped: assembly text by its name (.qasm), else a raw
// program file.
async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const asm = /\.(qasm|asm|txt)$/i.test(file.name);
  load(asm ? 'asm' : 'raw', new TextDecoder().decode(bytes));
  say(`Opened ${file.name}.`);
}
ui.open.onchange = () => ui.open.files[0] && openFile(ui.open.files[0]);
document.addEventListener('dragover', (e) => e.preventDefault());
document.addEventListener('drop', (e) => {
  e.preventDefault();
  const file = e.dataTransfer?.files?.[0];
  if (file) openFile(file);
});

// ---- the gallery and links

let examples = [];
async function loadGallery() {
  examples = await (await fetch('examples.json')).json();
  for (const ex of examples) {
    const option = document.createElement('option');
    option.value = ex.name;
    option.textContent = ex.name;
    ui.gallery.append(option);
  }
}
ui.gallery.onchange = () => {
  const ex = examples.find((e) => e.name === ui.gallery.value);
  if (!ex) return;
  load('asm', ex.text);
  ui.input.value = ex.input ?? '';
  history.replaceState(null, '', location.pathname);
};

function openLink() {
  let link;
  try {
    link = parseLink(location.hash);
  } catch (e) {
    if (!(e instanceof LinkError)) throw e;
    say('This link cannot be opened: ' + e.message + '.');
    return false;
  }
  if (!link) return false;
  if ('program' in link) load('raw', new TextDecoder().decode(link.program));
  else if ('asm' in link) load('asm', link.asm);
  ui.input.value = link.input ?? '';
  if (link.run) begin(RunJob);
  return true;
}
window.addEventListener('hashchange', () => {
  say('');
  openLink();
});

ui.isolation.textContent = canWait()
  ? 'Input is typed while the program runs, unless given up front.'
  : 'This page is not cross-origin isolated: input is given up front, and each debugger step runs the program again.';

warmUp();
(async () => {
  await Promise.all([assemblerReady, loadGallery().catch(() => {})]);
  if (!assembler) return;
  if (!openLink()) {
    const last = kept();
    const hello = examples.find((e) => e.name === 'hello');
    if (last) {
      load(last.kind, last.text);
      ui.input.value = last.input ?? '';
    } else {
      load('asm', hello ? hello.text : 'print "Hello, world!\\n"\nEnd\n');
    }
  }
  ui.input.addEventListener('input', scheduleCheck);
  document.body.dataset.ready = 'true';
})();
