# A subroutine's loop counts c from 0 while c < 8, adding cell c + 10 to
# cell 0 (cells 10 to 17 hold 1 to 8), and calls "sub" at c = 5, which
# puts cell 2 in place of c; its return point jumps back into the loop at
# "next". Cell 2 holds 5, so the loop's frame finds c from 0 to 7 at
# "next": c + 1 tests no overflow and the loads at c + 10 check one cell
# for all. The loop runs 6001 times (the sum is printed after each
# thousand); in the last, cell 2 is the largest small Integer (5 plus
# 2^62 - 6 times floor(1 / (rounds left + 1))): the way back into the
# loop reads c again, finds it outside what the loop's frame knows, and
# c + 1 is a large value, past 8, which ends the loop.
#! stdout "36000\n72000\n108000\n144000\n180000\n216000\n216021 4611686018427387904\n"
#! stderr ""
#! status 0
Push 0
Push 0
Store
Push 1
Push 6000
Store
Push 10
Label fill
Dup
Dup
Push 9
Infix Minus
Store
Push 1
Infix Plus
Dup
Push 18
Infix Minus
If Zero filled
Jump fill
Label filled
Discard
Label round
Push 2
Push 1
Push 1
Retrieve
Push 1
Infix Plus
Infix Divide
Push 2305843009213693949
Dup
Infix Plus
Infix Times
Push 5
Infix Plus
Store
Call loop
Push 1
Retrieve
If Zero last
Discard
Push 1
Push 1
Retrieve
Push 1
Infix Minus
Store
Push 1
Retrieve
Push 1000
Infix Modulo
If Zero print
Jump round
Label print
Push 0
Retrieve
OutputNum
Push 10
OutputChar
Jump round
Label last
Push 0
Retrieve
OutputNum
Push 32
OutputChar
OutputNum
Push 10
OutputChar
End
Label loop
Push 0
Label try
Dup
Push 8
Infix Minus
If Negative body
Return
Label body
Dup
Push 10
Infix Plus
Retrieve
Push 0
Retrieve
Infix Plus
Push 0
Swap
Store
Dup
Push 5
Infix Minus
If Zero call
Label next
Push 1
Infix Plus
Jump try
Label call
Call sub
Jump next
Label sub
Discard
Push 2
Retrieve
Return
