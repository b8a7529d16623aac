-- One editing session in headless Neovim with quorin-lsp: open a file with
-- a misspelt instruction, wait for its diagnostic, go to the definitions of
-- a label and of a cell's name, ask for a hover, apply the quick fix, wait
-- for the error to clear and ask for the stack depths that inlay hints show.
-- What it got is written, a line per step, to $QUORIN_RESULT.
--   nvim --headless -u NONE -i NONE -c 'luafile nvim_session.lua'
-- with QUORIN_RUNTIME (the editors' vim folder), QUORIN_LSP (the server)
-- and QUORIN_FILE (a copy of fault.qasm) set.
local results = {}
local function note(step, what)
  table.insert(results, step .. ': ' .. what)
end
local function finish(status)
  local f = assert(io.open(os.getenv('QUORIN_RESULT'), 'w'))
  f:write(table.concat(results, '\n') .. '\n')
  f:close()
  vim.cmd(status == 0 and 'qall!' or 'cquit!')
end
local function check(ok, step, why)
  if not ok then
    note(step, 'FAILED: ' .. why)
    finish(1)
    error(why)
  end
end

vim.opt.runtimepath:prepend(os.getenv('QUORIN_RUNTIME'))
vim.g.quorin_lsp_cmd = { os.getenv('QUORIN_LSP') }
vim.cmd('filetype plugin on')
vim.cmd('syntax on')
vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('QUORIN_FILE')))
local buf = vim.api.nvim_get_current_buf()
note('filetype', vim.bo.filetype)

check(vim.wait(10000, function() return #vim.lsp.buf_get_clients(buf) > 0 end, 20), 'attach', 'no client attached')
check(vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 20), 'diagnostic', 'none came')
for _, d in ipairs(vim.diagnostic.get(buf)) do
  note('diagnostic', string.format('%d:%d-%d %s', d.lnum + 1, d.col + 1, d.end_col + 1, d.message))
end

local function request(method, params)
  local answers = vim.lsp.buf_request_sync(buf, method, params, 5000)
  check(answers ~= nil, method, 'no answer')
  for _, a in pairs(answers) do
    check(a.err == nil, method, vim.inspect(a.err))
    return a.result
  end
end
local function at(line, column)  -- from 1, as the screen shows them
  vim.api.nvim_win_set_cursor(0, { line, column - 1 })
  return vim.lsp.util.make_position_params()
end

local function definition(step, line, column)
  local def = request('textDocument/definition', at(line, column))
  if type(def) == 'table' and def[1] then def = def[1] end
  check(type(def) == 'table' and def.range ~= nil, step, 'no definition: ' .. vim.inspect(def))
  note(step, string.format('line %d, column %d', def.range.start.line + 1, def.range.start.character + 1))
end
definition('definition of larger', 7, 12)
definition('definition of first', 13, 11)
local hover = request('textDocument/hover', at(17, 7))
note('hover on Infix Minus', hover.contents.value)
hover = request('textDocument/hover', at(3, 10))
note('hover on 0', hover.contents.value)

local params = at(8, 6)
params.range = { start = params.position, ['end'] = params.position }
params.context = { diagnostics = vim.lsp.diagnostic.get_line_diagnostics(buf) }
local actions = request('textDocument/codeAction', params)
check(#actions == 1, 'quick fix', #actions .. ' actions')
note('quick fix', actions[1].title)
local client = vim.lsp.buf_get_clients(buf)[next(vim.lsp.buf_get_clients(buf))]
vim.lsp.util.apply_workspace_edit(actions[1].edit, client.offset_encoding)
note('line 8 after the fix', vim.api.nvim_buf_get_lines(buf, 7, 8, true)[1])
local errors = { severity = vim.diagnostic.severity.ERROR }
check(vim.wait(10000, function() return #vim.diagnostic.get(buf, errors) == 0 end, 20), 'after the fix',
      #vim.diagnostic.get(buf, errors) .. ' errors left')
for _, d in ipairs(vim.diagnostic.get(buf)) do
  note('after the fix', string.format('%d:%d-%d %s', d.lnum + 1, d.col + 1, d.end_col + 1, d.message))
end

-- The stack depths before lines 12 to 17 (this Neovim shows no inlay
-- hints itself: they are asked for as an editor that shows them would).
local hints = request('textDocument/inlayHint', {
  textDocument = vim.lsp.util.make_text_document_params(),
  range = { start = { line = 11, character = 0 }, ['end'] = { line = 16, character = 0 } },
})
for _, h in ipairs(hints) do
  note('inlay hint', string.format('line %d, column %d: %s', h.position.line + 1, h.position.character + 1, h.label))
end
finish(0)
