// The page's answers to a worker that waits for them: a line of input for
// the program, or a debugger command. The worker posts what it needs, then
// blocks in Atomics.wait on a SharedArrayBuffer until the page has written
// the answer into it (which needs a cross-origin isolated page).
//   flag[0]  0 while the worker waits, 1 once the answer is there
//   flag[1]  the answer's length in bytes, or -1 for the end of the input
//   data     the answer's bytes (at most kCapacity)

export const kCapacity = 1 << 16;

export function canWait() {
  return typeof SharedArrayBuffer !== 'undefined' && globalThis.crossOriginIsolated === true;
}

export class Channel {
  constructor(buffer) {
    this.buffer = buffer;
    this.flag = new Int32Array(buffer, 0, 2);
    this.data = new Uint8Array(buffer, 8, kCapacity);
  }

  static create() {
    return canWait() ? new Channel(new SharedArrayBuffer(8 + kCapacity)) : null;
  }

  // The worker: the answer, or null for the end of the input.
  wait() {
    Atomics.wait(this.flag, 0, 0);
    const n = this.flag[1];
    const answer = n < 0 ? null : this.data.slice(0, n);
    Atomics.store(this.flag, 0, 0);
    return answer;
  }

  // The page: answers with `bytes` (null: the end); what does not fit is
  // returned, for the next answer.
  answer(bytes) {
    let rest = null;
    if (bytes === null) {
      this.flag[1] = -1;
    } else {
      const now = bytes.subarray(0, kCapacity);
      this.data.set(now);
      this.flag[1] = now.length;
      if (bytes.length > kCapacity) rest = bytes.subarray(kCapacity);
    }
    Atomics.store(this.flag, 0, 1);
    Atomics.notify(this.flag, 0);
    return rest;
  }
}
