-- The Vim syntax file, in headless Neovim: for each line of the table, the
-- syntax group at the first character of each named piece of it. Writes
-- "N passed, M failed" and the failures to $QUORIN_RESULT.
--   nvim --headless -u NONE -i NONE -c 'luafile vim_syntax.lua'
-- with QUORIN_RUNTIME (the editors' vim folder) set.
local table_ = {
  -- line, piece (found after the previous piece of the same line), group
  { '# a comment: Push 1', 'Push', 'qasmComment' },
  { 'Label main', 'Label', 'qasmLabelDef' },
  { 'Label main', 'main', 'qasmLabelName' },
  { '    Call swap_2  # then back', 'Call', 'qasmTransfer' },
  { '    Call swap_2  # then back', 'swap_2', 'qasmTarget' },
  { '    Call swap_2  # then back', '#', 'qasmComment' },
  { 'Jump Push', 'Push', 'qasmTarget' },
  { 'If Zero done', 'Zero', 'qasmTransfer' },
  { 'If Zero done', 'done', 'qasmTarget' },
  { 'If Negative " \\t"', '"', 'qasmString' },
  { 'If Negative " \\t"', '\\t', 'qasmEscape' },
  { 'Infix Modulo', 'Modulo', 'qasmInfix' },
  { 'Push 42', 'Push', 'qasmStack' },
  { 'Push 42', '42', 'qasmNumber' },
  { 'Push (-7)', '(-7)', 'qasmNumber' },
  { 'Push -0x1F', '-0x1F', 'qasmNumber' },
  { "Push 'A'", "'A'", 'qasmCharacter' },
  { "Push '\\n'", '\\n', 'qasmEscape' },
  { "Push '#'", '#', 'qasmCharacter' },
  { 'print "a # b\\n"', 'print', 'qasmDirective' },
  { 'print "a # b\\n"', '#', 'qasmString' },
  { 'raw S T L  # broken', 'raw', 'qasmRaw' },
  { 'raw S T L  # broken', 'T', 'qasmTokens' },
  { 'raw S T L  # broken', '#', 'qasmComment' },
  { '12: Dup', '12:', 'qasmPosition' },
  { '12: Dup', 'Dup', 'qasmStack' },
  { '    OutputNum', 'OutputNum', 'qasmIo' },
  { '    Return', 'Return', 'qasmFlow' },
  { 'Pushy 3', 'Pushy', '' },
  { 'Label l1', 'l1', 'qasmLabelName' },
  { 'cell total 0', 'cell', 'qasmNameDef' },
  { 'cell total 0', 'total', 'qasmName' },
  { 'cell total 0', '0', 'qasmNumber' },
  { 'Push total; Retrieve', 'Push', 'qasmStack' },
  { 'Push total; Retrieve', 'total', 'qasmPushName' },
  { 'Push total; Retrieve', ';', 'qasmSeparator' },
  { 'Push total; Retrieve', 'Retrieve', 'qasmStack' },
  { 'raw S T; Dup', ';', 'qasmSeparator' },
  { 'raw S T; Dup', 'Dup', 'qasmStack' },
}

vim.opt.runtimepath:prepend(os.getenv('QUORIN_RUNTIME'))
vim.cmd('filetype plugin on')
vim.cmd('syntax on')
local lines = {}
for _, row in ipairs(table_) do table.insert(lines, row[1]) end
vim.api.nvim_buf_set_lines(0, 0, -1, true, lines)
vim.bo.filetype = 'qasm'
local passed, failed, out = 0, 0, {}
for k, row in ipairs(table_) do
  local from = 1
  for j = 1, k - 1 do
    if table_[j][1] == row[1] then from = row[1]:find(table_[j][2], from, true) + 1 end
  end
  local col = row[1]:find(row[2], from, true)
  local group = col and vim.fn.synIDattr(vim.fn.synID(k, col, 1), 'name') or '(no such piece)'
  if group == row[3] then
    passed = passed + 1
  else
    failed = failed + 1
    table.insert(out, string.format('FAIL %q: %q is %q, not %q', row[1], row[2], group, row[3]))
  end
end
table.insert(out, string.format('%d passed, %d failed', passed, failed))
local f = assert(io.open(os.getenv('QUORIN_RESULT'), 'w'))
f:write(table.concat(out, '\n') .. '\n')
f:close()
vim.cmd(failed == 0 and 'qall!' or 'cquit!')
