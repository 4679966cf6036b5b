-- dcterm for Neovim 0.7 and later: the .dcm file type, and the language
-- server `dctool lsp` attached to every .dcm buffer (one server for them all).
-- In init.lua:
--   dofile("/path/to/dcterm/editors/nvim/dcterm.lua").setup({ dctool = "dctool" })
-- Syntax colours come from editors/vim (add it to 'runtimepath').
local M = {}

function M.setup(options)
  options = options or {}
  local cmd = { options.dctool or "dctool", "lsp" }
  local client
  vim.cmd([[autocmd BufRead,BufNewFile *.dcm setfiletype dcm]])
  vim.api.nvim_create_autocmd("FileType", {
    pattern = "dcm",
    callback = function(args)
      if not client or vim.lsp.client_is_stopped(client) then
        client = vim.lsp.start_client({ name = "dctool", cmd = cmd, root_dir = vim.fn.getcwd() })
      end
      vim.lsp.buf_attach_client(args.buf, client)
    end,
  })
end

return M
