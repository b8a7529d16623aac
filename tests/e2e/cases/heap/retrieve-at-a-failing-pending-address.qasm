# The address is a pending quotient by zero: harmless until the value read
# is needed, then the division fails.
#! stdout "."
#! stderr "\nFail: divide by zero\n\n"
#! status 1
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
Push 0
Infix Divide
Dup
Retrieve
Discard
Retrieve
Push 46
OutputChar
OutputNum
End
