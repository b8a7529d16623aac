// quorin on wasm32 against the native quorin on arithmetic: programs of
// Infix instructions on operands from one bit to some thousands of bits
// (both signs, at the 32-bit, 63-bit and 64-bit edges; a zero divisor last),
// made from a fixed seed; every result is written, and the two runs must
// write the same bytes and end the same way.
//
//   node arith_differential.mjs NATIVE_QUORIN WASM_QUORIN QUORIN_ASM
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [native, wasm, asm] = process.argv.slice(2);
if (!asm) {
  console.error('usage: node arith_differential.mjs NATIVE_QUORIN WASM_QUORIN QUORIN_ASM');
  process.exit(2);
}

// A small PRNG (xorshift64*), so that every run makes the same programs.
let state = 0x9e3779b97f4a7c15n;
const mask = (1n << 64n) - 1n;
function next() {
  state ^= state >> 12n;
  state ^= (state << 25n) & mask;
  state ^= state >> 27n;
  return (state * 0x2545f4914f6cdd1dn) & mask;
}
const below = (n) => Number(next() % BigInt(n));

const edges = [0n, 1n, 2n ** 31n - 1n, 2n ** 31n, 2n ** 32n - 1n, 2n ** 32n, 2n ** 62n - 1n, 2n ** 62n,
  2n ** 63n - 1n, 2n ** 63n, 2n ** 64n - 1n, 2n ** 64n, 10n ** 40n];
function operand() {
  let v;
  if (below(3) === 0) {
    v = edges[below(edges.length)] + BigInt(below(3)) - 1n;
  } else {
    const bits = [8, 31, 33, 62, 64, 65, 127, 200, 1000, 5000][below(10)];
    v = 0n;
    for (let b = 0; b < bits; b += 64) v = (v << 64n) | next();
    v &= (1n << BigInt(bits)) - 1n;
  }
  return below(2) ? -v : v;
}

const ops = ['Plus', 'Minus', 'Times', 'Divide', 'Modulo'];
// A divisor that is not 0 (a division by zero would end the program there).
function divisor() {
  const v = operand();
  return v === 0n ? 7n : v;
}

// `count` results, each written on a line; the last program ends with a
// division by zero, needed by its OutputNum.
function program(count, last) {
  const lines = [];
  for (let i = 0; i < count; i++) {
    const op = ops[below(ops.length)];
    lines.push(`Push ${operand()}`, `Push ${op === 'Divide' || op === 'Modulo' ? divisor() : operand()}`, `Infix ${op}`);
    // A result used again: squared, or reduced modulo another operand.
    if (below(4) === 0) lines.push('Dup', 'Infix Times');
    if (below(4) === 0) lines.push(`Push ${divisor()}`, 'Infix Modulo');
    lines.push('OutputNum', "Push '\\n'", 'OutputChar');
  }
  if (last) lines.push(`Push ${operand()}`, 'Push 0', 'Infix Divide', 'OutputNum');
  lines.push('End');
  return lines.join('\n') + '\n';
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorin-arith-'));
let passed = 0;
let failed = 0;
let lines = 0;
try {
  const programs = 12;
  for (let p = 0; p < programs; p++) {
    const text = program(150, p === programs - 1);
    const source = path.join(dir, `p${p}.qasm`);
    const prog = path.join(dir, `p${p}.qr`);
    fs.writeFileSync(source, text);
    const a = spawnSync(asm, ['-o', prog, source]);
    if (a.status !== 0) {
      console.log(`program ${p} does not assemble: ${a.stderr}`);
      process.exit(2);
    }
    const n = spawnSync(native, [prog], { maxBuffer: 1 << 28 });
    const w = spawnSync(wasm, [prog], { maxBuffer: 1 << 28 });
    lines += n.stdout.toString().split('\n').length - 1;
    if (n.status === w.status && n.stdout.equals(w.stdout) && n.stderr.equals(w.stderr)) {
      passed++;
      continue;
    }
    failed++;
    const nl = n.stdout.toString().split('\n');
    const wl = w.stdout.toString().split('\n');
    const at = nl.findIndex((line, i) => line !== wl[i]);
    console.log(`program ${p} (${source}): status ${n.status} native, ${w.status} wasm; first different line ${at + 1}:`);
    console.log(`  native: ${(nl[at] || '').slice(0, 200)}\n  wasm:   ${(wl[at] || '').slice(0, 200)}`);
    console.log(`  stderr native ${JSON.stringify(n.stderr.toString())}, wasm ${JSON.stringify(w.stderr.toString())}`);
  }
} finally {
  if (failed === 0) fs.rmSync(dir, { recursive: true, force: true });
}
console.log(`${lines} results compared`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
