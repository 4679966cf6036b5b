#!/bin/sh
# Runs nvim_client.lua in Neovim headless against DCTOOL; exit 77 (a skip) when
# Neovim is missing, unless DCTERM_REQUIRE_ALL=1.
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v nvim >/dev/null 2>&1; then
  echo "nvim not found: install Debian's neovim to run the Neovim client test"
  [ "${DCTERM_REQUIRE_ALL:-}" = 1 ] && exit 1
  exit 77
fi
LSP_DIR="$here" exec nvim --headless -u NONE -c "luafile $here/nvim_client.lua"
