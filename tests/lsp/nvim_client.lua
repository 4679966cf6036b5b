-- Neovim's own LSP client against dctool lsp, run headless: diagnostics of a
-- source with an error and one with a warning, hover on a field reference
-- and a command, definition of a label. Prints "ok" lines and ends with
-- status 1 if a check fails. The client is set up by editors/nvim/dcterm.lua,
-- as docs/editors.md tells users to.
local dctool = os.getenv("DCTOOL")
local dir = os.getenv("LSP_DIR")
local failed = false
vim.cmd("filetype on")
dofile(dir .. "/../../editors/nvim/dcterm.lua").setup({ dctool = dctool })

local function check(what, ok, detail)
  io.stdout:write((ok and "ok " or "FAIL ") .. what .. (ok and "" or (": " .. vim.inspect(detail))) .. "\n")
  if not ok then failed = true end
end

local function open(name)
  vim.cmd("edit " .. dir .. "/" .. name)
  local buf = vim.api.nvim_get_current_buf()
  vim.wait(5000, function() return #vim.diagnostic.get(buf) > 0 end, 20)
  return buf
end

local function request(buf, method, line, character)
  local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = line, character = character } }
  local responses = vim.lsp.buf_request_sync(buf, method, params, 5000) or {}
  for _, response in pairs(responses) do return response.result, response.error end
end

local function main()
  local broken = open("broken.dcm")
  local errors = vim.diagnostic.get(broken, { severity = vim.diagnostic.severity.ERROR })
  check("an error on line 3 over the unknown word", #errors == 1 and errors[1].lnum == 2 and errors[1].col == 8
    and errors[1].end_col == 11 and errors[1].message:find("unknown command 'TXT'", 1, true) ~= nil, errors)

  local buf = open("inventory.dcm")
  local warnings = vim.diagnostic.get(buf, { severity = vim.diagnostic.severity.WARN })
  local unused = vim.tbl_filter(function(d) return d.message:find("label 'spare' is never used", 1, true) end, warnings)
  check("the label no jump names is a warning over it on line 16", #unused == 1 and unused[1].lnum == 15
    and unused[1].col == 0 and unused[1].end_col == 5, warnings)
  check("no errors in inventory.dcm", #vim.diagnostic.get(buf, { severity = vim.diagnostic.severity.ERROR }) == 0)

  local field = request(buf, "textDocument/hover", 9, 39)
  check("hover on 1.1 gives its table, type, format and width", field and field.contents.value:find(
    "field 1.1 of table 1: ALPHA, format FORMAT_PAD|FORMAT_LEFT, width 13", 1, true) ~= nil, field)
  local qty = request(buf, "textDocument/hover", 11, 32)
  check("hover on an EQU name for a field", qty and qty.contents.value:find("QTY EQU 1.2", 1, true) ~= nil
    and qty.contents.value:find("NUMERIC, format FORMAT_PAD, width 5", 1, true) ~= nil, qty)
  local command = request(buf, "textDocument/hover", 12, 9)
  check("hover on PUTDATA gives its form and meaning", command and command.contents.value:find("PUTDATA table", 1, true)
    ~= nil and command.contents.value:find("record line", 1, true) ~= nil, command)
  local label = request(buf, "textDocument/hover", 10, 39)
  check("hover on a label gives its offset and line", label and label.contents.value:find(
    "label done: offset 54 (0x0036), line 17", 1, true) ~= nil, label)

  local key = request(buf, "textDocument/hover", 10, 27)
  check("hover on a built-in constant gives its value in each set", key and key.contents.value ==
    "KEY_F4 = 1 (0x01), a key number; 1 (0x01), a result value", key)

  local target = request(buf, "textDocument/definition", 14, 17)
  local location = target and (target.range and target or target[1])
  check("definition of start is its label on line 8", location and location.range.start.line == 7
    and location.range.start.character == 0, target)
  local field_target = request(buf, "textDocument/definition", 11, 31)
  location = field_target and (field_target.range and field_target or field_target[1])
  check("definition of QTY is its EQU line", location and location.range.start.line == 2, field_target)
end

-- An error in the checks themselves fails the test too, rather than leaving Neovim at a prompt.
local ran, problem = pcall(main)
check("the checks ran to their end", ran, problem)
check("one server for both buffers", #vim.lsp.get_active_clients() == 1, vim.lsp.get_active_clients())
vim.lsp.stop_client(vim.lsp.get_active_clients())
vim.cmd(failed and "cquit 1" or "qa!")
