-- Neovim: quorin-lsp for quorin assembly buffers. The program is
-- vim.g.quorin_lsp_cmd (a list, { 'quorin-lsp' } by default); set
-- vim.g.quorin_lsp_cmd = false to leave the server out.
local cmd = vim.g.quorin_lsp_cmd
if cmd == false or vim.fn.executable((cmd or { 'quorin-lsp' })[1]) == 0 then
  return
end
local config = {
  name = 'quorin-lsp',
  cmd = cmd or { 'quorin-lsp' },
  root_dir = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(0), ':p:h'),
}
if vim.lsp.start then
  vim.lsp.start(config)
else
  -- Neovim 0.7: one client for every buffer of the filetype.
  local client = vim.g.quorin_lsp_client
  if not client or not vim.lsp.get_client_by_id(client) then
    client = vim.lsp.start_client(config)
    vim.g.quorin_lsp_client = client
  end
  if client then
    vim.lsp.buf_attach_client(0, client)
  end
end
