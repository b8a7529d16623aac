# Cell 0 holds x = 2^(2^25), pending; a Retrieve at the pending address
# x - x reads it (from the memory of its own step, though cell 0 is stored
# again after), and x - x of the value read is 0.
#! stdout "0 5"
#! stderr ""
#! status 0
Push 0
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
Store
Push 0
Retrieve
Dup
Infix Minus
Retrieve
Push 0
Push 5
Store
Dup
Infix Minus
OutputNum
Push 32
OutputChar
Push 0
Retrieve
OutputNum
End
