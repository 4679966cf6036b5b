" dcterm's .test files: headers, input lines, expectations, display rows
" between bars, comments.
if exists('b:current_syntax')
  finish
endif

syntax match dcmtestComment "^\s*#.*$" contains=@Spell
syntax match dcmtestHeader "^\s*\(program\|disk\|clock\|timeout\|max-commands\|firmware-id\|terminal-type\|keyboard-variant\|disk-\a[a-z-]*\)\>"
syntax match dcmtestExpect "^\s*expect-\a[a-z-]*\>"
syntax match dcmtestInput "^\s*\(type\|scan\|host\|host-file\|key\)\>"
syntax match dcmtestKey "^\s*\(ENTER\|CLR\|F[1-4]\|DEBUG\|UP\|DOWN\|NEXT\|PREV\)\s*$"
syntax match dcmtestCells "^\s*|.*|\s*$"

highlight default link dcmtestComment Comment
highlight default link dcmtestHeader PreProc
highlight default link dcmtestExpect Statement
highlight default link dcmtestInput Function
highlight default link dcmtestKey Constant
highlight default link dcmtestCells String

let b:current_syntax = 'dcmtest'
