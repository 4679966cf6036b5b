#!/bin/sh
# Checks editors/vim in Neovim headless; exit 77 (a skip) when Neovim is
# missing, unless DCTERM_REQUIRE_ALL=1.
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v nvim >/dev/null 2>&1; then
  echo "nvim not found: install Debian's neovim to check the Vim syntax files"
  [ "${DCTERM_REQUIRE_ALL:-}" = 1 ] && exit 1
  exit 77
fi
REPO=$(dirname "$(dirname "$here")") exec nvim --headless -u NONE -i NONE -c "luafile $here/vim_syntax.lua"
