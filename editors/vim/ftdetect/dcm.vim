" Macro source is .dcm; a .test file is dcterm's when a header or an
" expectation shows it (other tools use .test too).
autocmd BufRead,BufNewFile *.dcm setfiletype dcm
autocmd BufRead,BufNewFile *.test
      \ if search('^\s*\(program\|disk\|clock\|expect-\a\+\)\>', 'nw') | setfiletype dcmtest | endif
