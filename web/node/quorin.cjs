#!/usr/bin/env node
// quorin on wasm32 under node, with quorin's command line: runs the module
// quorin-node.js (beside this file, or QUORIN_WASM_MODULE) in a worker, so
// that this thread is free to take the interrupt key, which a wasm module
// cannot. The module hands over its interrupt line and status when it
// starts (Module.onInterruptLine); an interrupt then writes that line on
// standard error and ends the process with that status, as quorin does.
// Before that (or if the module never hands them over) the interrupt ends
// the process as the system's default would.
//
// A standard stream closed when the process started is closed for the
// module too (node itself puts /dev/null there, read-write).
//
// QUORIN_WASM_MEMORY=MIB caps the module's memory at MIB mebibytes (its
// maximum otherwise): a run that outgrows it ends with quorin's
// out-of-memory failure.
'use strict';
const path = require('path');
const fs = require('fs');
const { Worker, isMainThread, parentPort, workerData } = require('worker_threads');

const kPageBytes = 65536;
// What this launcher says itself, after the program's name, when the module
// cannot run on (it failed to load, or trapped), and its status then.
const kModuleStopped = ': the wasm module stopped: ';
const kModuleStoppedStatus = 70;
const kAccessMode = 3;  // O_ACCMODE
const kReadWrite = 2;   // O_RDWR

// The standard streams that were closed when this process started. node
// opens /dev/null read-write on each of them before any script runs; a
// redirection from or to /dev/null opens it for reading or for writing.
function closedStandardStreams() {
  const closed = [];
  for (const fd of [0, 1, 2]) {
    try {
      if (fs.readlinkSync(`/proc/self/fd/${fd}`) !== '/dev/null') continue;
      const flags = /^flags:\s*([0-7]+)$/m.exec(fs.readFileSync(`/proc/self/fdinfo/${fd}`, 'utf8'));
      if (flags && (parseInt(flags[1], 8) & kAccessMode) === kReadWrite) closed.push(fd);
    } catch (e) {
      // No /proc: every stream is taken as open.
    }
  }
  return closed;
}

function main() {
  // V8 compiles a wasm function with its baseline compiler first and with
  // its optimising one once it has run a while; the run loop, entered once
  // for the whole run, would never leave the baseline code (about half as
  // fast). The module is small: optimised at once, it costs some 60 ms.
  require('v8').setFlagsFromString('--no-liftoff');
  const moduleFile = process.env.QUORIN_WASM_MODULE || path.join(__dirname, 'quorin-node.js');
  const capMiB = Number(process.env.QUORIN_WASM_MEMORY || 0);
  let line = null;
  let status = 0;
  const worker = new Worker(`require(${JSON.stringify(__filename)})`, {
    eval: true,
    workerData: { moduleFile, args: process.argv.slice(2), thisProgram: process.argv[1], capMiB,
                  closed: closedStandardStreams() },
    stdin: false,
  });
  worker.on('message', (m) => {
    line = Buffer.from(m.line);
    status = m.status;
  });
  worker.on('error', (e) => {
    fs.writeSync(2, `${path.basename(process.argv[1])}${kModuleStopped}${e && e.message}\n`);
    process.exit(kModuleStoppedStatus);
  });
  worker.on('exit', (code) => process.exit(code));
  process.on('SIGINT', () => {
    if (line === null) {
      process.removeAllListeners('SIGINT');
      process.kill(process.pid, 'SIGINT');
      return;
    }
    try {
      fs.writeSync(2, line);
    } catch (e) {
      // Nothing more may be written: the status alone.
    }
    process.exit(status);
  });
}

function worker() {
  const { moduleFile, args, thisProgram, capMiB, closed } = workerData;
  const Module = {
    arguments: args,
    thisProgram,
    // A stream closed when quorin was started is closed for the module too:
    // its reads and writes fail as quorin's do (Bad file descriptor).
    onRuntimeInitialized: () => { for (const fd of closed) Module.FS.closeStream(fd); },
    onInterruptLine: (bytes, status) => parentPort.postMessage({ line: bytes, status }),
  };
  if (capMiB > 0) {
    const pages = Math.max(256, Math.floor((capMiB * 1024 * 1024) / kPageBytes));
    Module.wasmMemory = new WebAssembly.Memory({ initial: 256, maximum: pages });
  }
  require(moduleFile)(Module);
}

if (isMainThread) main();
else worker();
