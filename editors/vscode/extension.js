// Starts quorin-lsp for quorin assembly files (.qasm) and stops it with the
// editor. The program is the setting quorin.server.path (quorin-lsp on PATH
// by default).
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration('quorin').get('server.path') || 'quorin-lsp';
  const server = { command, args: ['--stdio'] };
  client = new LanguageClient('quorin', 'quorin-lsp', { run: server, debug: server }, {
    documentSelector: [{ language: 'qasm' }],
  });
  context.subscriptions.push({ dispose: () => client && client.stop() });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
