" Macro source of dcterm (.dcm): commands, keywords and constants in any
" case, labels, strings, character literals, field references, offsets.
if exists('b:current_syntax')
  finish
endif

syntax case ignore
syntax keyword dcmCommand NOP GOTO CLEAR TEXT MENU IF INPUT SET PUTDATA STOREDATA SEND DELETE WAITKEY
syntax keyword dcmCommand LOOKUPV FIND RECEIVE CONFIG INKEY BEEP FILTER STORE LOAD DATADEF DEBUG END
syntax keyword dcmDirective DB FIELD NOTRAILER EQU
syntax keyword dcmKeyword NOT RESULT BARCODE DATA EMPTY FILE FLAGS CODE KIND OP SYSTEM
syntax keyword dcmKeyword FREE_DISK_KB RECORD_LENGTH FILE_SIZE ALLOW_F4
syntax keyword dcmConstant NORMAL INVERSE KEYPAD SCANNER KEEP REMOVE NUMERIC ALPHA CONST DATE TIME
syntax match dcmConstant "\<\(KEY\|RESULT\|BARCODE\|FLAG\|CONFIG\|FORMAT\|DATE\|TIME\)_\w\+\>"
syntax case match

syntax match dcmLabel "^\s*\h\w*\s*:"
syntax match dcmNumber "\<\d\+\>"
syntax match dcmNumber "\<0[xX]\x\+\>"
syntax match dcmField "\<\d\+\.\d\+\>"
syntax match dcmOffset "@\d\+\>"
syntax match dcmOffset "@0[xX]\x\+\>"
syntax match dcmEscape contained "\\\(x\x\x\|[\\"'nrte0]\)"
syntax region dcmString start=+"+ skip=+\\\\\|\\"+ end=+"+ oneline contains=dcmEscape
syntax match dcmCharacter "'\(\\x\x\x\|\\.\|[^\\']\)'" contains=dcmEscape
syntax match dcmComment ";.*$" contains=@Spell

highlight default link dcmCommand Statement
highlight default link dcmDirective PreProc
highlight default link dcmKeyword Keyword
highlight default link dcmConstant Constant
highlight default link dcmLabel Label
highlight default link dcmNumber Number
highlight default link dcmField Identifier
highlight default link dcmOffset Number
highlight default link dcmString String
highlight default link dcmCharacter Character
highlight default link dcmEscape SpecialChar
highlight default link dcmComment Comment

let b:current_syntax = 'dcm'
