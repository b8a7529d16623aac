// Links that carry a program: index.html#asm=BASE64URL&input=BASE64URL,
// #program=BASE64URL (a raw program file), and &run to run it at once.
// BASE64URL is base64 with - and _ for + and /, padding optional: of UTF-8
// text for asm and input, of the file's bytes for program.

export class LinkError extends Error {}

const kAlphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

export function bytesToBase64Url(bytes) {
  let out = '';
  for (let i = 0; i < bytes.length; i += 3) {
    const n = (bytes[i] << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
    const chars = Math.min(4, Math.ceil(((bytes.length - i) * 8) / 6));
    for (let k = 0; k < chars; ++k) out += kAlphabet[(n >> (18 - 6 * k)) & 63];
  }
  return out;
}

export function base64UrlToBytes(text, what) {
  // Plain base64's + and / are taken too, as pasted from elsewhere.
  const s = text.replace(/=+$/, '').replace(/\+/g, '-').replace(/\//g, '_');
  if (s.length % 4 === 1) throw new LinkError(`${what}: the base64url text has a length no encoding gives`);
  const out = new Uint8Array(Math.floor((s.length * 6) / 8));
  let bits = 0;
  let acc = 0;
  let at = 0;
  for (let i = 0; i < s.length; ++i) {
    const v = kAlphabet.indexOf(s[i]);
    if (v < 0) throw new LinkError(`${what}: ${JSON.stringify(s[i])} is not a base64url character`);
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[at++] = (acc >> bits) & 255;
    }
  }
  return out;
}

export function textToBase64Url(text) {
  return bytesToBase64Url(new TextEncoder().encode(text));
}

export function base64UrlToText(text, what) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(base64UrlToBytes(text, what));
  } catch (e) {
    if (e instanceof LinkError) throw e;
    throw new LinkError(`${what}: not UTF-8 text`);
  }
}

// What a link's fragment (location.hash, with or without its #) carries:
// { asm?: string, program?: Uint8Array, input?: string, run: boolean },
// or null for an empty fragment. A malformed one throws a LinkError.
export function parseLink(hash) {
  const fragment = hash.replace(/^#/, '');
  if (fragment === '') return null;
  const link = { run: false };
  for (const part of fragment.split('&')) {
    if (part === '') continue;
    const eq = part.indexOf('=');
    const key = eq < 0 ? part : part.slice(0, eq);
    const value = eq < 0 ? null : part.slice(eq + 1);
    if (key === 'run' && value === null) {
      link.run = true;
      continue;
    }
    if (!['asm', 'program', 'input'].includes(key))
      throw new LinkError(`the link has a part "${key}" that is none of asm, program, input and run`);
    if (value === null) throw new LinkError(`the link's part "${key}" has no "=" and value`);
    if (key in link) throw new LinkError(`the link gives "${key}" twice`);
    link[key] = key === 'program' ? base64UrlToBytes(value, key) : base64UrlToText(value, key);
  }
  if ('asm' in link && 'program' in link) throw new LinkError('the link gives both asm and program: one of them, please');
  if (!('asm' in link) && !('program' in link) && !('input' in link) && !link.run)
    throw new LinkError('the link carries no program');
  return link;
}

// The fragment for a link: { asm } or { program }, an optional input, run.
export function makeLink({ asm, program, input, run }) {
  const parts = [];
  if (asm !== undefined) parts.push('asm=' + textToBase64Url(asm));
  if (program !== undefined) parts.push('program=' + bytesToBase64Url(program));
  if (input) parts.push('input=' + textToBase64Url(input));
  if (run) parts.push('run');
  return '#' + parts.join('&');
}
