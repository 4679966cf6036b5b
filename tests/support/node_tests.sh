#!/bin/sh
# Runs node --test on FILES in FOLDER, whose packages `npm ci` installs there,
# or with --build a COMMAND that needs them; exit 77 (a skip) when node or the
# packages are missing, unless DCTERM_REQUIRE_ALL=1.
#   node_tests.sh FOLDER FILE...
#   node_tests.sh FOLDER --build COMMAND...
folder=$1
shift
missing=""
command -v node >/dev/null 2>&1 || missing="node not found"
[ -z "$missing" ] && [ ! -d "$folder/node_modules" ] && missing="no node_modules in $folder: run npm ci there"
if [ -n "$missing" ]; then
  echo "$missing"
  [ "${DCTERM_REQUIRE_ALL:-}" = 1 ] && exit 1
  exit 77
fi
if [ "$1" = --build ]; then
  shift
  exec "$@"
fi
cd "$folder" && exec node --test "$@"
