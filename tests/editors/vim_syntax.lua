-- The Vim syntax files of editors/vim in Neovim: the file types they detect
-- and the group under each kind of word of a shipped program and test.
local root = os.getenv("REPO")
local failed = false
vim.opt.runtimepath:append(root .. "/editors/vim")
vim.cmd("filetype on")
vim.cmd("syntax on")

local function group(line, column)
  return vim.fn.synIDattr(vim.fn.synID(line, column, 1), "name")
end

local function expect(file, filetype, cases)
  vim.cmd("edit " .. root .. "/" .. file)
  local ok = vim.bo.filetype == filetype
  io.stdout:write((ok and "ok " or "FAIL ") .. file .. " is " .. filetype .. " (" .. vim.bo.filetype .. ")\n")
  failed = failed or not ok
  for _, c in ipairs(cases) do
    local line = vim.fn.search(c[1], "w")
    local column = vim.fn.col(".") + (c[2] or 0)
    local seen = line > 0 and group(line, column) or "(no line)"
    local hit = seen == c[3]
    io.stdout:write((hit and "ok " or "FAIL ") .. c[1] .. " -> " .. c[3] .. (hit and "" or (" but " .. seen)) .. "\n")
    failed = failed or not hit
  end
end

-- { pattern the cursor goes to, offset from its start, group expected there }
expect("examples/stock/stock.dcm", "dcm", {
  { "^; stock", 0, "dcmComment" },
  { "\\<DATADEF\\>", 0, "dcmCommand" },
  { "\\<FIELD\\>", 0, "dcmDirective" },
  { "FORMAT_PAD", 0, "dcmConstant" },
  { "^count:", 0, "dcmLabel" },
  { "\"Stock taking\"", 1, "dcmString" },
  { "1, 3\\.3$", 3, "dcmField" },
  { "RESULT ==", 0, "dcmKeyword" },
  { "'1'", 0, "dcmCharacter" },
})
expect("examples/stock/capture.test", "dcmtest", {
  { "^# Capture", 0, "dcmtestComment" },
  { "^program", 0, "dcmtestHeader" },
  { "^expect-row", 0, "dcmtestExpect" },
  { "^scan", 0, "dcmtestInput" },
  { "^ENTER", 0, "dcmtestKey" },
  { "^|Article", 3, "dcmtestCells" },
})
vim.cmd(failed and "cquit 1" or "qa!")
