// The TextMate grammar of quorin assembly, tokenised by vscode-textmate with
// the Oniguruma regular expressions VS Code itself runs: for each line of
// the table, the scope that each named piece of it gets; and the VS Code
// extension's manifest, which must lead to that grammar.
//   node textmate_test.js GRAMMAR
'use strict';
const fs = require('fs');
const path = require('path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const grammarPath = process.argv[2];
const wasm = fs.readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm')).buffer;

// [line, piece of it, scope]: the token where the piece begins has the scope
// innermost, and every token of the piece has it. A piece is found from the
// left, past the start of the line's piece before it.
const table = [
  ['# a comment: Push 1', '# a comment: Push 1', 'comment.line.number-sign.qasm'],
  ['Label main', 'Label', 'keyword.other.label.qasm'],
  ['Label main', 'main', 'entity.name.function.label.qasm'],
  ['    Call swap_2  # then back', 'Call', 'keyword.control.transfer.qasm'],
  ['    Call swap_2  # then back', 'swap_2', 'variable.other.label.qasm'],
  ['    Call swap_2  # then back', '# then back', 'comment.line.number-sign.qasm'],
  ['Jump Push', 'Push', 'variable.other.label.qasm'],
  ['If Zero done', 'If', 'keyword.control.conditional.qasm'],
  ['If Zero done', 'Zero', 'keyword.control.conditional.qasm'],
  ['If Zero done', 'done', 'variable.other.label.qasm'],
  ['If Negative " \\t"', '" \\t"', 'string.quoted.double.qasm'],
  ['If Negative " \\t"', '\\t', 'constant.character.escape.qasm'],
  ['Infix Modulo', 'Modulo', 'keyword.operator.arithmetic.qasm'],
  ['Push 42', 'Push', 'keyword.other.stack.qasm'],
  ['Push 42', '42', 'constant.numeric.decimal.qasm'],
  ['Push (-7)', '(-7)', 'constant.numeric.decimal.qasm'],
  ['Push -0x1F', '-0x1F', 'constant.numeric.hex.qasm'],
  ['Push 0o17', '0o17', 'constant.numeric.octal.qasm'],
  ["Push 'A'", "'A'", 'constant.character.qasm'],
  ["Push '\\n'", '\\n', 'constant.character.escape.qasm'],
  ["Push '#'", "'#'", 'constant.character.qasm'],
  ['print "a # b\\n"', 'print', 'keyword.other.directive.qasm'],
  ['print "a # b\\n"', '# b', 'string.quoted.double.qasm'],
  ['print "a # b\\n"', '\\n', 'constant.character.escape.qasm'],
  ['raw S T L  # broken', 'raw', 'keyword.other.directive.qasm'],
  ['raw S T L  # broken', 'T', 'constant.language.token.qasm'],
  ['raw S T L  # broken', '# broken', 'comment.line.number-sign.qasm'],
  ['12: Dup', '12:', 'comment.other.position.qasm'],
  ['12: Dup', 'Dup', 'keyword.other.stack.qasm'],
  ['    OutputNum', 'OutputNum', 'support.function.io.qasm'],
  ['    Return', 'Return', 'keyword.control.flow.qasm'],
  ['Pushy 3', 'Pushy', 'source.qasm'],
  ['Label l1', 'l1', 'entity.name.function.label.qasm'],
  ['cell total 0', 'cell', 'keyword.other.directive.qasm'],
  ['cell total 0', 'total', 'entity.name.constant.qasm'],
  ['cell total 0', '0', 'constant.numeric.decimal.qasm'],
  ["const newline '\\n'", 'newline', 'entity.name.constant.qasm'],
  ['Push total; Retrieve', 'total', 'variable.other.constant.qasm'],
  ['Push total; Retrieve', ';', 'punctuation.separator.statement.qasm'],
  ['Push total; Retrieve', 'Retrieve', 'keyword.other.stack.qasm'],
  ['raw S T; Dup', ';', 'punctuation.separator.statement.qasm'],
  ['raw S T; Dup', 'Dup', 'keyword.other.stack.qasm'],
];

async function main() {
  await oniguruma.loadWASM(wasm);
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scopeName) =>
      scopeName === 'source.qasm' ? vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath) : null,
  });
  const grammar = await registry.loadGrammar('source.qasm');
  let failed = 0;
  let passed = 0;
  const from = new Map();  // per line: where the next piece is looked for
  for (const [line, piece, scope] of table) {
    const start = line.indexOf(piece, from.get(line) || 0);
    from.set(line, start + 1);
    const { tokens } = grammar.tokenizeLine(line, vsctm.INITIAL);
    const covering = tokens.filter((t) => t.startIndex < start + piece.length && t.endIndex > start);
    const scopes = covering.map((t) => t.scopes[t.scopes.length - 1]);
    if (start < 0 || scopes.length === 0 || scopes[0] !== scope || covering.some((t) => !t.scopes.includes(scope))) {
      ++failed;
      console.log(`FAIL ${JSON.stringify(line)}: ${JSON.stringify(piece)} has ${JSON.stringify(scopes)}, not ${scope}`);
    } else {
      ++passed;
    }
  }
  // The extension's manifest names this grammar, the language's files and
  // a language configuration that is JSON.
  const extension = path.join(path.dirname(grammarPath), '..');
  const manifest = JSON.parse(fs.readFileSync(path.join(extension, 'package.json'), 'utf8'));
  const contributed = manifest.contributes.grammars[0];
  const language = manifest.contributes.languages[0];
  const checks = [
    ['the manifest names the grammar', path.resolve(extension, contributed.path) === path.resolve(grammarPath)],
    ['with its scope', contributed.scopeName === 'source.qasm' && grammar !== null],
    ['for the language of .qasm files', language.id === contributed.language && language.extensions.includes('.qasm')],
    ['whose configuration is JSON with # comments',
     JSON.parse(fs.readFileSync(path.resolve(extension, language.configuration), 'utf8')).comments.lineComment === '#'],
    ['and the client it starts exists', fs.existsSync(path.resolve(extension, manifest.main))],
  ];
  for (const [what, ok] of checks) {
    if (ok) ++passed;
    else {
      ++failed;
      console.log(`FAIL the VS Code extension: ${what}`);
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.log(`FAIL: ${e.stack || e}`);
  process.exit(1);
});
