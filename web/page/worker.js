// Runs quorin, or a debugging session, off the page's thread. Messages in:
//   {type:'run', program, input, channel}   program: Uint8Array; input: the
//       whole input given up front (a string), or null to ask the page for
//       it line by line through the channel (a SharedArrayBuffer)
//   {type:'debug', program, map, asm, input, channel, commands}
//       commands: null to ask the page for each one through the channel, or
//       the whole list, replayed (a page that cannot wait)
// Both may carry `wasm`, the module compiled once by the page (a
// WebAssembly.Module), instantiated here instead of compiling it afresh.
// Messages out: {type:'out'|'err', bytes}, {type:'need', what:'input'|'command'},
// {type:'exit', status}, {type:'broken', message}.
import { Channel } from './channel.js';

const kProgram = '/program.qr';
const kAssembly = '/program.qasm';
const kCommands = '/dev/commands';

// Output gathered and posted in pieces: when a piece is large, every few
// tens of milliseconds while the program writes, and before any wait. Past
// kPostedMost bytes the rest is counted, not posted (the page shows less),
// so that a program writing without end cannot fill the page's memory.
const kPostedMost = 4 << 20;
class Sink {
  constructor(type) {
    this.type = type;
    this.parts = [];
    this.size = 0;
    this.posted = 0;
    this.last = Date.now();
  }
  write(bytes) {
    if (this.posted + this.size >= kPostedMost) return;
    this.parts.push(bytes.slice(0, kPostedMost - this.posted - this.size));
    this.size += bytes.length;
    if (this.size >= 1 << 16 || Date.now() - this.last > 40) this.flush();
  }
  flush() {
    this.last = Date.now();
    if (this.size === 0) return;
    const bytes = new Uint8Array(this.size);
    let at = 0;
    for (const p of this.parts) {
      bytes.set(p, at);
      at += p.length;
    }
    this.posted += this.size;
    this.parts = [];
    this.size = 0;
    postMessage({ type: this.type, bytes }, [bytes.buffer]);
  }
}

const out = new Sink('out');
const err = new Sink('err');
function flushAll() {
  out.flush();
  err.flush();
}

// A source of bytes read by the program or the session: what was given,
// then (when `ask` is set) what the page answers, asked for each time the
// reader finds it empty; null at the end.
class Source {
  constructor(given, ask) {
    this.data = given ?? new Uint8Array(0);
    this.at = 0;
    this.ask = ask;
    this.ended = false;
  }
  read(max) {
    while (this.at >= this.data.length) {
      if (this.ended || !this.ask) return null;
      flushAll();
      const answer = this.ask();
      if (answer === null) {
        this.ended = true;
        return null;
      }
      this.data = answer;
      this.at = 0;
    }
    const piece = this.data.subarray(this.at, this.at + max);
    this.at += piece.length;
    return piece;
  }
}

function device(FS, path, ops) {
  if (!device.major) device.major = 80;
  const dev = FS.makedev(device.major++, 0);
  FS.registerDevice(dev, {
    open(stream) {
      stream.seekable = false;
    },
    read(stream, buffer, offset, length) {
      const piece = ops.source.read(length);
      if (piece === null) return 0;
      buffer.set(piece, offset);
      return piece.length;
    },
    write(stream, buffer, offset, length) {
      ops.sink.write(buffer.subarray(offset, offset + length));
      return length;
    },
  });
  FS.mkdev(path, ops.source ? 0o444 : 0o222, dev);
}

// Standard input, output and error as the page's: fds 0, 1 and 2 opened on
// devices of their own (the lowest free descriptors are taken in turn).
function standardStreams(FS, stdin) {
  FS.init();
  device(FS, '/dev/page-in', { source: stdin });
  device(FS, '/dev/page-out', { sink: out });
  device(FS, '/dev/page-err', { sink: err });
  for (const fd of [0, 1, 2]) FS.close(FS.streams[fd]);
  FS.open('/dev/page-in', 0);
  FS.open('/dev/page-out', 1);
  FS.open('/dev/page-err', 1);
}

function inputSource(m, channel) {
  const given = m.input === null ? null : new TextEncoder().encode(m.input);
  const ask =
    m.input === null && channel
      ? () => {
          postMessage({ type: 'need', what: 'input' });
          return channel.wait();
        }
      : null;
  return new Source(given, ask);
}

function isExit(e) {
  return e && (e.name === 'ExitStatus' || typeof e.status === 'number');
}

// Runs `body(Module)` on a fresh instance of the module that `script`
// defines as self[factory], with the page's standard streams and the
// program in its files (and what `prepare` adds); posts the exit status.
async function start(script, factory, m, prepare, body) {
  const channel = m.channel ? new Channel(m.channel) : null;
  importScripts(script);
  let status = null;
  const Module = await self[factory]({
    noInitialRun: true,
    print: () => {},
    printErr: () => {},
    onExit: (code) => {
      status = code;
    },
    // The page's output is a terminal's (written line by line, as quorin
    // writes to a terminal); standard input is one when it is typed while
    // the program runs, and a file's when it is given up front.
    isTerminal: (fd) => fd !== 0 || m.input === null,
    // The page's cap on memory: past it an allocation fails, and the run
    // ends with quorin's out-of-memory failure.
    wasmMemory: new WebAssembly.Memory({ initial: 256, maximum: m.memoryPages }),
    // The module the page compiled once, instantiated here (without it,
    // the script fetches and compiles its own).
    ...(m.wasm
      ? {
          instantiateWasm: (imports, done) => {
            WebAssembly.instantiate(m.wasm, imports).then(
              (instance) => done(instance, m.wasm),
              (e) => postMessage({ type: 'broken', message: String(e && e.message ? e.message : e) }),
            );
            return {};
          },
        }
      : {}),
    preRun: [
      ({ FS }) => {
        standardStreams(FS, inputSource(m, channel));
        FS.writeFile(kProgram, m.program);
        prepare(FS, channel);
      },
    ],
  });
  try {
    const result = body(Module);
    if (status === null) status = result;
  } catch (e) {
    if (!isExit(e)) {
      flushAll();
      postMessage({ type: 'broken', message: String(e && e.message ? e.message : e) });
      return;
    }
    status = e.status;
  }
  flushAll();
  postMessage({ type: 'exit', status });
}

function run(m) {
  start('quorin.js', 'createQuorin', m, () => {}, (Module) => Module.callMain([kProgram]));
}

// The session's commands: asked of the page each time the session reads
// one (what it said since then belongs to the command before), or, replayed,
// one list line by line, then the end.
function commandSource(m, channel) {
  const lines = m.commands && m.commands.map((c) => new TextEncoder().encode(c + '\n'));
  let next = 0;
  return new Source(null, () => {
    postMessage({ type: 'need', what: 'command' });
    if (lines === null) return channel.wait();
    return next < lines.length ? lines[next++] : null;
  });
}

function debug(m) {
  start(
    'playground.js',
    'createPlayground',
    m,
    (FS, channel) => {
      if (m.map) FS.writeFile(kProgram + '.map', m.map);
      if (m.asm !== null) FS.writeFile(kAssembly, m.asm);
      device(FS, kCommands, { source: commandSource(m, channel) });
    },
    (Module) => Module.ccall('qp_debug', 'number', ['string', 'string'], [kProgram, kCommands]),
  );
}

self.onmessage = (e) => {
  const m = e.data;
  if (m.type === 'run') run(m);
  else if (m.type === 'debug') debug(m);
};
