# bash completion for dctool: the commands, each one's options, and file
# names where an option or argument takes one.
_dctool() {
  local cur prev
  _init_completion || return
  if ((cword == 1)); then
    COMPREPLY=($(compgen -W "asm dis bind send receive collect lsp --help --version" -- "$cur"))
    return
  fi
  local options
  case ${words[1]} in
    asm) options="-o --listing --werror -w --help" ;;
    dis) options="-o --addresses --help" ;;
    bind) options="--runtime -o --help" ;;
    send) options="--line --baud --no-checksum --wait-confirm --help" ;;
    lsp) options="--help" ;;
    receive) options="--line --baud --timeout --help" ;;
    collect)
      options="--inbox --db --line --listen --connect --baud --layout --timeout --name --sources --reply --http --idle-timeout --buffer-limit --confirm --config --help"
      ;;
    *) return ;;
  esac
  case $prev in
    --inbox) _filedir -d; return ;;
    --baud) COMPREPLY=($(compgen -W "150 300 600 1200 2400 4800 9600 19200 38400 57600" -- "$cur")); return ;;
    --timeout | --listen | --connect | --name | --db | --http | --idle-timeout | --buffer-limit) return ;;
    --line) COMPREPLY=($(compgen -W "tcp:" -- "$cur")); _filedir; return ;;
    -o | --listing | --runtime | --layout | --sources | --reply | --config) _filedir; return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ ${words[1]} == asm ]]; then
    _filedir '@(dcm|DCM)'
  else
    _filedir
  fi
}
complete -F _dctool dctool
