# Retrieves at pending addresses (p + k for a pending p = 0: the square of
# 2^(2^14) is too much work to do at once, less itself), held at two steps
# with stores after each: each reads the memory of its own step, the two
# made with no store between them alike, and a cell beyond the length of
# its step is "index too large" when needed, though stored later.
#! stdout "10 20 5 30 6 "
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 0
Push 10
Store
Push 1000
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
Infix Minus
Store
Push 100
Push 1000
Retrieve
Push 0
Infix Plus
Retrieve
Store
Push 101
Push 1000
Retrieve
Push 2000
Infix Plus
Retrieve
Store
Push 0
Push 20
Store
Push 2000
Push 5
Store
Push 102
Push 1000
Retrieve
Push 0
Infix Plus
Retrieve
Store
Push 103
Push 1000
Retrieve
Push 2000
Infix Plus
Retrieve
Store
Push 0
Push 30
Store
Push 2000
Push 6
Store
Push 100
Retrieve
OutputNum
Push 32
OutputChar
Push 102
Retrieve
OutputNum
Push 32
OutputChar
Push 103
Retrieve
OutputNum
Push 32
OutputChar
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 2000
Retrieve
OutputNum
Push 32
OutputChar
Push 101
Retrieve
OutputNum
End
