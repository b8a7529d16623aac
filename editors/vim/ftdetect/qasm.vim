" quorin assembly: the text that quorin-asm turns into programs.
autocmd BufRead,BufNewFile *.qasm setfiletype qasm
