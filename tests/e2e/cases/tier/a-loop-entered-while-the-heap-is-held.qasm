# "p" reads n from cell 0 and runs a loop of its own (its label is not a
# head: p's frame takes the loop), storing n in cell 1 and adding it to
# cell 2 on every pass: the way into the loop from p's first block makes
# sure that the store limit is not 0, that cells 1 and 2 are readable and
# that they hold small values, and no pass tests them again. p is called
# once, then cell 1 is set to 7 and p is called twice while a retrieval at
# a pending address (1 plus 2^(2^14) squared less itself, too much work to
# do before it is needed) holds the heap: the store limit is 0 and the run
# loop makes the stores, keeping cell 1 as it was for the held retrieval.
# Then p is called once with a large value in cell 1, which the run loop
# replaces, and once more with everything small.
#! stdout "7 1 13504500 1 22507500\n"
#! stderr ""
#! status 0
Push 0
Push 3000
Store
Push 2
Push 0
Store
Call p
Push 1
Push 7
Store
Push 9
Push 2
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Minus
Store            # cell 9: 0, pending
Push 9
Retrieve
Push 1
Infix Plus
Retrieve         # cell 1 as it is now, when needed
Call p
Call p
OutputNum
Push 32
OutputChar
Push 1
Retrieve
OutputNum
Push 32
OutputChar
Push 2
Retrieve
OutputNum
Push 32
OutputChar
Push 1
Push 1180591620717411303424
Store
Call p
Call p
Push 1
Retrieve
OutputNum
Push 32
OutputChar
Push 2
Retrieve
OutputNum
Push 10
OutputChar
End
Label p
Push 0
Retrieve
Label loop
Dup
If Zero back
Dup
Push 1
Swap
Store
Dup
Push 2
Retrieve
Infix Plus
Push 2
Swap
Store
Push 1
Infix Minus
Jump loop
Label back
Discard
Return
