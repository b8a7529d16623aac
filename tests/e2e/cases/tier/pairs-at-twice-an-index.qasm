# Records of two cells at 100 + 2i and 101 + 2i (i and its square, for i
# below 7000), read by compiled loops at twice an index plus an offset,
# the product never formed: the sum of the squares is printed once, and
# the pass after reads past the readable length, "index too large".
#! stdout "114308834500|"
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 0
Label fill
Dup
Dup
Push 2
Infix Times
Push 100
Infix Plus
Swap
Store
Dup
Dup
Push 2
Infix Times
Push 101
Infix Plus
Swap
Dup
Infix Times
Store
Push 1
Infix Plus
Dup
Push 7000
Infix Minus
If Zero summed
Jump fill
Label summed
Discard
Push 0
Push 0
Push 0
Store
Label top
Push 0
Retrieve
Push 2
Infix Times
Push 101
Infix Plus
Retrieve
Push 0
Retrieve
Push 2
Infix Times
Push 100
Infix Plus
Retrieve
Push 0
Retrieve
Infix Minus
If Zero same
End
Label same
Infix Plus
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Push 0
Retrieve
Push 7000
Infix Minus
If Zero show
Jump top
Label show
Dup
OutputNum
Push 124
OutputChar
Jump top
