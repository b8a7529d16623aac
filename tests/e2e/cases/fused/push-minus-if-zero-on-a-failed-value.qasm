# The left operand is a quotient by zero: the failure comes at the If.
#! stdout ">"
#! stderr "\nFail: divide by zero\n\n"
#! status 1
Push 62
OutputChar
Push 7
Push 0
Infix Divide
Push 1
Infix Minus
If Zero L
Label L
End
