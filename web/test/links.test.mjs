// Links that carry a program: encoding against node's own base64url, and
// the fragments the page takes or refuses.
import assert from 'node:assert/strict';
import test from 'node:test';
import { LinkError, base64UrlToBytes, bytesToBase64Url, makeLink, parseLink } from '../page/links.js';

test('base64url agrees with node for every length and byte', () => {
  for (let n = 0; n < 40; ++n) {
    const bytes = Uint8Array.from({ length: n }, (_, k) => (k * 97 + n * 31) & 255);
    const ours = bytesToBase64Url(bytes);
    assert.equal(ours, Buffer.from(bytes).toString('base64url'));
    assert.deepEqual(base64UrlToBytes(ours, 'x'), bytes);
    assert.deepEqual(base64UrlToBytes(Buffer.from(bytes).toString('base64'), 'x'), bytes);
  }
});

test('fragments taken', () => {
  const b = (s) => Buffer.from(s).toString('base64url');
  const cases = [
    ['', null],
    ['#asm=' + b('Push 1\nEnd\n'), { run: false, asm: 'Push 1\nEnd\n' }],
    [`#asm=${b('Ünï')}&input=${b('3\n')}&run`, { run: true, asm: 'Ünï', input: '3\n' }],
    ['program=' + b(' \t\n') + '==&run', { run: true, program: Uint8Array.from([32, 9, 10]) }],
  ];
  for (const [hash, expected] of cases) assert.deepEqual(parseLink(hash), expected, hash);
});

test('malformed fragments refused with a message', () => {
  const cases = [
    ['#asm=a*b', /not a base64url character/],
    ['#asm=abcde', /length no encoding gives/],
    ['#asm=' + Buffer.from([0xff, 0xfe]).toString('base64url'), /not UTF-8/],
    ['#asm=QQ&program=QQ', /both asm and program/],
    ['#asm=QQ&asm=QQ', /twice/],
    ['#code=QQ', /none of asm, program, input and run/],
    ['#asm', /no "=" and value/],
    ['#&&', /carries no program/],
  ];
  for (const [hash, message] of cases) assert.throws(() => parseLink(hash), (e) => e instanceof LinkError && message.test(e.message), hash);
});

test('a made link reads back', () => {
  const program = Uint8Array.from([32, 32, 32, 9, 10, 200, 10, 10, 10]);
  assert.deepEqual(parseLink(makeLink({ program, run: true })), { run: true, program });
  assert.deepEqual(parseLink(makeLink({ asm: 'print "hi"\nEnd\n', input: 'x' })), { run: false, asm: 'print "hi"\nEnd\n', input: 'x' });
});
