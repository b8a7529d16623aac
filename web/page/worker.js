// Runs quorin, or a debugging session, off the page's thread. Messages in:
//   {type:'run', program, input, channel}   program: Uint8Array; input: the
//       whole input given up front (a string), or null to ask the page for
//       it line by line through the channel (a SharedArrayBuffer)
//   {type:'debug', program, map, asm, input, channel, commands}
//       commands: null to ask the page for each one through the channel, or
//       the whole list, replayed (a page that cannot wait)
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
    if (this.at >= this.data.length) {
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

async function start(factoryScript, factoryName, m, prepare, body) {
  const channel = m.channel ? new Channel(m.channel) : null;
  importScripts(factoryScript);
  let status = null;
  const Module = await self[factoryName]({
    noInitialRun: true,
    print: () => {},
    printErr: () => {},
    onExit: (code) => {
      status = code;
    },
    isTerminal: () => false,
    // The page's cap on memory: past it an allocation fails, and the run
    // ends with quorin's out-of-memory failure.
    wasmMemory: new WebAssembly.Memory({ initial: 256, maximum: m.memoryPages }),
    preRun: [(mod) => prepare(mod.FS, channel)],
  });
  try {
    const result = body(Module, channel);
    if (status === null) status = result;
  } catch (e) {
    if (isExit(e)) {
      status = e.status;
    } else {
      flushAll();
      postMessage({ type: 'broken', message: String(e && e.message ? e.message : e) });
      return;
    }
  }
  flushAll();
  postMessage({ type: 'exit', status });
}

function run(m) {
  return start(
    'quorin.js',
    'createQuorin',
    m,
    (FS, channel) => {
      standardStreams(FS, inputSource(m, channel));
      FS.writeFile(kProgram, m.program);
    },
    (Module) => Module.callMain([kProgram]),
  );
}

function debug(m) {
  return start(
    'playground.js',
    'createPlayground',
    m,
    (FS, channel) => {
      standardStreams(FS, inputSource(m, channel));
      FS.writeFile(kProgram, m.program);
      if (m.map) FS.writeFile(kProgram + '.map', m.map);
      if (m.asm !== null) FS.writeFile(kAssembly, m.asm);
      const lines = m.commands === null ? null : new TextEncoder().encode(m.commands.map((c) => c + '\n').join(''));
      // Each read of a command tells the page that the session waits: what
      // it said since belongs to the command before.
      const ask = () => {
        postMessage({ type: 'need', what: 'command' });
        if (lines !== null) return null;
        return channel.wait();
      };
      const source = new Source(null, ask);
      if (lines !== null) {
        // Replayed: one command per read, so that each reply is told apart.
        const all = lines;
        let at = 0;
        source.read = () => {
          flushAll();
          postMessage({ type: 'need', what: 'command' });
          if (at >= all.length) return null;
          const nl = all.indexOf(10, at);
          const piece = all.subarray(at, nl + 1);
          at = nl + 1;
          return piece;
        };
      }
      device(FS, kCommands, { source });
    },
    (Module) => Module.ccall('qp_debug', 'number', ['string', 'string'], [kProgram, kCommands]),
  );
}

self.onmessage = (e) => {
  const m = e.data;
  if (m.type === 'run') run(m);
  else if (m.type === 'debug') debug(m);
};
