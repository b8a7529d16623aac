# A loop holds cell 0 (r) and cell 1 (c) in registers and looks for the
# first c from 0 to 5 whose cell r + c + 2 holds 0; the block it branches
# to stores cell 3 there and returns cells 0 and 1 read again, and c. Its
# way in makes sure that r + 2 lies past cells 0 and 1, so that the store
# keeps them known. One call at r = 30 finds none (cells 32 to 37 hold
# 1), then 6000 calls at r = 20 (cell 22 holds 1, cells 23 to 29 hold 0,
# cell 30 counts the calls) make the subroutine hot; then cell 3 is 9,
# and at r = -1 the cell stored is cell 1 itself (the run loop does that
# call), at r = -2 the search passes over cells 0 and 1.
#! stdout "-1 9 0\n0 0 0\n0 2 2\n5 0 0\n-2 5 5\n"
#! stderr ""
#! status 0
Push 40
Push 1
Store
Push 22
Push 1
Store
Push 32
Label ones
Dup
Push 1
Store
Push 1
Infix Plus
Dup
Push 38
Infix Minus
If Zero oned
Jump ones
Label oned
Discard
Push 30
Call run
Discard
Discard
Discard
Push 30
Push 6000
Store
Label warm
Push 20
Call run
Discard
Discard
Discard
Push 30
Push 30
Retrieve
Push 1
Infix Minus
Store
Push 30
Retrieve
If Zero warmed
Jump warm
Label warmed
Push 3
Push 9
Store
Push -1
Call run
Call print
Push 0
Call run
Call print
Push 0
Call run
Call print
Push 5
Call run
Call print
Push -2
Call run
Call print
End
Label print
OutputNum
Push 32
OutputChar
OutputNum
Push 32
OutputChar
OutputNum
Push 10
OutputChar
Return
Label run
Push 0
Swap
Store
Push 0
Label try
Dup
Push 6
Infix Minus
If Zero none
Dup
Push 1
Swap
Store
Push 0
Retrieve
Push 1
Retrieve
Infix Plus
Push 2
Infix Plus
Retrieve
If Zero found
Push 1
Infix Plus
Jump try
Label found
Push 0
Retrieve
Push 1
Retrieve
Infix Plus
Push 2
Infix Plus
Push 3
Retrieve
Store
Push 1
Retrieve
Push 0
Retrieve
Return
Label none
Push 0
Push 0
Return
