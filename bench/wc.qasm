# wc: counts the lines, words and bytes of standard input, one ReadChar at a
# time.
#
# The input is text of words (bytes other than space, tab and line feed)
# separated by spaces, tabs and line feeds, ended by a byte 0 that is not
# counted. Cell 0 receives each byte; cells 1, 2 and 3 hold the counts of
# lines (line feeds), words and bytes; cell 4 is 1 inside a word, else 0.
# Prints "LINES WORDS BYTES".
#
# Size: none in the program; bench/run generates N bytes of input with
# bench/tools/gentext.cpp, which also gives the expected counts.
# VM instructions executed: 26 + 40W + 30C + 30L + 27S + 31T
#   W the bytes that start a word, C the other word bytes, L the line feeds,
#   S the spaces and T the tabs of the input; bench/tools/vmcount.cpp counts
#   them in the same generated text, and bench/run --count checks the sum.
Push 4
Push 0
Store            # cells 0 .. 4 exist and hold 0
Label Read
Push 0
ReadChar
Push 0
Retrieve         # the byte
Dup
If Zero Done
# bytes = bytes + 1
Push 3
Push 3
Retrieve
Push 1
Infix Plus
Store
Dup
Push 10
Infix Minus
If Zero Newline
Dup
Push 32
Infix Minus
If Zero Blank
Dup
Push 9
Infix Minus
If Zero Blank
# a word byte: a new word starts unless one is open
Discard
Push 4
Retrieve
If Zero Start
Jump Read
Label Start
Push 2
Push 2
Retrieve
Push 1
Infix Plus
Store
Push 4
Push 1
Store
Jump Read
Label Newline
Push 1
Push 1
Retrieve
Push 1
Infix Plus
Store
Label Blank
Discard
Push 4
Push 0
Store
Jump Read
Label Done
Discard
Push 1
Retrieve
OutputNum
Push ' '
OutputChar
Push 2
Retrieve
OutputNum
Push ' '
OutputChar
Push 3
Retrieve
OutputNum
End
