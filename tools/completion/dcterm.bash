# bash completion for dcterm: its options, the test command's, and file and
# directory names where an option takes one.
_dcterm() {
  local cur prev
  _init_completion || return
  local options="--disk --program --script --screens --clock --clock-from --fw-log --serial --serial-out
    --trace --max-commands --timeout --firmware-id --terminal-type --keyboard-variant --coverage --test
    --update-screens --keymap --record --scanner --mono --dap --dap-port --web --disk-read-only --disk-full-after
    --help --version"
  local test_options="--update --junit --jobs --coverage --timeout --pattern --list --trace --keep-disks --help
    --version"
  local in_test=0 word
  for word in "${words[@]:1:cword-1}"; do [[ $word == test ]] && in_test=1 && break; done
  case $prev in
    --disk) _filedir -d; return ;;
    --program) _filedir; return ;;
    --test) _filedir test; return ;;
    --serial) COMPREPLY=($(compgen -W "pty tcp:" -- "$cur")); _filedir; return ;;
    --script | --screens | --fw-log | --serial-out | --trace | --coverage | --update-screens | --keymap | \
      --record | --scanner | --junit) _filedir; return ;;
    --clock | --clock-from | --max-commands | --timeout | --firmware-id | --terminal-type | \
      --keyboard-variant | --dap-port | --jobs) return ;;
  esac
  if ((in_test)); then
    if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W "$test_options" -- "$cur")); else _filedir test; fi
  elif [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif ((cword == 1)); then
    COMPREPLY=($(compgen -W "test" -- "$cur"))
  fi
}
complete -F _dcterm dcterm
