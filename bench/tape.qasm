# tape: an interpreter, written in this language, for a small tape machine,
# running a fixed program held in heap cells.
#
# The tape machine has a tape of integer cells, a tape pointer and a program
# of numbered instructions, each an operation and an argument:
#   0 halt          1 add ARG to the cell    2 subtract ARG from the cell
#   3 move right by ARG                      4 move left by ARG
#   5 if the cell is 0, go to instruction ARG (else to the next)
#   6 if the cell is not 0, go to instruction ARG (else to the next)
#   7 print the cell as a number
# Instruction i is cell 100+2i (operation) and cell 101+2i (argument); tape
# cell t is cell 1000+t. Cell 0 holds the program counter, cell 1 the tape
# pointer. The interpreter fetches the operation, finds its case by a chain of
# tests in the order 0 to 6 (7 is what is left), performs it and goes on.
#
# The program (tape cells c0 .. c3):
#    0 add N        c0 = N
#    1 [ -> 20      while c0 is not 0:
#    2 right 1
#    3 add 13         c1 = 13
#    4 [ -> 10        while c1 is not 0:
#    5 sub 1            c1 = c1 - 1
#    6 right 1
#    7 add 3            c2 = c2 + 3
#    8 left 1
#    9 ] -> 5
#   10 right 1
#   11 [ -> 17        while c2 is not 0:
#   12 sub 1            c2 = c2 - 1
#   13 right 1
#   14 add 1            c3 = c3 + 1
#   15 left 1
#   16 ] -> 12
#   17 left 2
#   18 sub 1          c0 = c0 - 1
#   19 ] -> 2
#   20 right 3
#   21 print          prints c3 = 39N
#   22 halt
#
# Size: N (line tagged "=N").
# VM instructions executed: 12376N + 339
#   268 tape instructions per pass of the outer loop and 6 more; checked by
#   bench/run --count.
# load the program
Push 100
Push 1
Store
Push 101
Push 30000      # =N
Store
Push 102
Push 5
Store
Push 103
Push 20
Store
Push 104
Push 3
Store
Push 105
Push 1
Store
Push 106
Push 1
Store
Push 107
Push 13
Store
Push 108
Push 5
Store
Push 109
Push 10
Store
Push 110
Push 2
Store
Push 111
Push 1
Store
Push 112
Push 3
Store
Push 113
Push 1
Store
Push 114
Push 1
Store
Push 115
Push 3
Store
Push 116
Push 4
Store
Push 117
Push 1
Store
Push 118
Push 6
Store
Push 119
Push 5
Store
Push 120
Push 3
Store
Push 121
Push 1
Store
Push 122
Push 5
Store
Push 123
Push 17
Store
Push 124
Push 2
Store
Push 125
Push 1
Store
Push 126
Push 3
Store
Push 127
Push 1
Store
Push 128
Push 1
Store
Push 129
Push 1
Store
Push 130
Push 4
Store
Push 131
Push 1
Store
Push 132
Push 6
Store
Push 133
Push 12
Store
Push 134
Push 4
Store
Push 135
Push 2
Store
Push 136
Push 2
Store
Push 137
Push 1
Store
Push 138
Push 6
Store
Push 139
Push 2
Store
Push 140
Push 3
Store
Push 141
Push 3
Store
Push 142
Push 7
Store
Push 143
Push 0
Store
Push 144
Push 0
Store
Push 145
Push 0
Store
Push 1003
Push 0
Store            # the tape cells c0 .. c3 exist and hold 0
Push 0
Push 0
Store            # program counter 0
Push 1
Push 0
Store            # tape pointer 0
Label Fetch
Push 0
Retrieve
Push 2
Infix Times
Push 100
Infix Plus
Retrieve         # the operation
Dup
If Zero Halt
Dup
Push 1
Infix Minus
If Zero Add
Dup
Push 2
Infix Minus
If Zero Sub
Dup
Push 3
Infix Minus
If Zero Right
Dup
Push 4
Infix Minus
If Zero Left
Dup
Push 5
Infix Minus
If Zero Open
Dup
Push 6
Infix Minus
If Zero Close
# 7: print the cell
Discard
Push 1
Retrieve
Push 1000
Infix Plus
Retrieve
OutputNum
Jump Advance
Label Add
Discard
Push 1
Retrieve
Push 1000
Infix Plus
Dup
Retrieve
Push 0
Retrieve
Push 2
Infix Times
Push 101
Infix Plus
Retrieve         # the argument
Infix Plus
Store
Jump Advance
Label Sub
Discard
Push 1
Retrieve
Push 1000
Infix Plus
Dup
Retrieve
Push 0
Retrieve
Push 2
Infix Times
Push 101
Infix Plus
Retrieve         # the argument
Infix Minus
Store
Jump Advance
Label Right
Discard
Push 1
Push 1
Retrieve
Push 0
Retrieve
Push 2
Infix Times
Push 101
Infix Plus
Retrieve         # the argument
Infix Plus
Store
Jump Advance
Label Left
Discard
Push 1
Push 1
Retrieve
Push 0
Retrieve
Push 2
Infix Times
Push 101
Infix Plus
Retrieve         # the argument
Infix Minus
Store
Jump Advance
Label Open
Discard
Push 1
Retrieve
Push 1000
Infix Plus
Retrieve
If Zero Go
Jump Advance
Label Close
Discard
Push 1
Retrieve
Push 1000
Infix Plus
Retrieve
If Zero Advance
Label Go
Push 0
Push 0
Retrieve
Push 2
Infix Times
Push 101
Infix Plus
Retrieve         # the argument
Store
Jump Fetch
Label Advance
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Jump Fetch
Label Halt
Discard
End
