# A loop over c from 0 to 9 loads cell c + 2 on every pass and drops it, in
# a heap of 6 cells: the way into the loop finds cell 11, the top of its
# loads, past the heap's end and leaves the loop to the run loop, where a
# value that nothing needs is never looked up. 700 rounds of it, then
# cells 2 .. 11 printed: "index too large" at cell 6, after the first four.
#! stdout "7 8 9 10 "
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 2
Push 7
Store
Push 3
Push 8
Store
Push 4
Push 9
Store
Push 5
Push 10
Store
Push 1
Push 700
Store
Label round
Push 0
Label scan
Dup
Push 10
Infix Minus
If Zero scanned
Dup
Push 2
Infix Plus
Retrieve
Discard
Push 1
Infix Plus
Jump scan
Label scanned
Discard
Push 1
Push 1
Retrieve
Push 1
Infix Minus
Store
Push 1
Retrieve
If Zero print
Jump round
Label print
Push 0
Label show
Dup
Push 10
Infix Minus
If Zero shown
Dup
Push 2
Infix Plus
Retrieve
OutputNum
Push 32
OutputChar
Push 1
Infix Plus
Jump show
Label shown
End
