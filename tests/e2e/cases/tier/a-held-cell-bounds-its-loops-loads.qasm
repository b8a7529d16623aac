# A subroutine's loop counts c from 0 while c != 8, adding cell r + c + 10
# to cell 5, with r in cell 0 (cells 10 to 39 hold 10 to 39, the heap's
# last cell is 39); at c = 4 it calls "sub", which adds cell 3 (10) to r,
# and its return point jumps back into the loop at "next". The loop never
# stores r: the way into it makes sure once that r + 10 and r + 17 are
# cells, and the passes check none of their loads; the way back in from
# the return point checks the new r again. Rounds call it 500 times for
# each first r from 0 on and print the sum (8 r + 138). At r = 13 the way
# back in (r = 23) finds cell 40 past the heap: the run loop goes on there,
# the last pass retrieves cell 40, and printing the sum fails.
#! stdout "138\n146\n154\n162\n170\n178\n186\n194\n202\n210\n218\n226\n234\n"
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 10
Label fill
Dup
Dup
Store
Push 1
Infix Plus
Dup
Push 40
Infix Minus
If Zero filled
Jump fill
Label filled
Discard
Push 3
Push 10
Store
Push 7
Push 0
Store
Label round
Push 6
Push 500
Store
Label again
Push 0
Push 7
Retrieve
Store
Push 5
Push 0
Store
Call sum
Push 6
Push 6
Retrieve
Push 1
Infix Minus
Store
Push 6
Retrieve
If Zero done
Jump again
Label done
Push 5
Retrieve
OutputNum
Push 10
OutputChar
Push 7
Push 7
Retrieve
Push 1
Infix Plus
Store
Jump round
Label sum
Push 0
Label try
Dup
Push 8
Infix Minus
If Zero back
Dup
Push 1
Swap
Store
Push 0
Retrieve
Push 1
Retrieve
Infix Plus
Push 10
Infix Plus
Retrieve
Push 5
Retrieve
Infix Plus
Push 5
Swap
Store
Dup
Push 4
Infix Minus
If Zero shift
Label next
Push 1
Infix Plus
Jump try
Label shift
Call sub
Jump next
Label sub
Push 0
Push 0
Retrieve
Push 3
Retrieve
Infix Plus
Store
Return
Label back
Discard
Return
