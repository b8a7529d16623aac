# Addresses that are pending results (x - x for a pending x = 2^(2^25)):
# a Store needs its address at once, a Retrieve reads the memory of its own
# step, and both reach cell 0.
#! stdout "7 9"
#! stderr ""
#! status 0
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
Dup
Infix Minus
Push 7
Store
Dup
Dup
Infix Minus
Retrieve
Swap
Dup
Infix Minus
Push 9
Store
OutputNum
Push 32
OutputChar
Push 0
Retrieve
OutputNum
End
