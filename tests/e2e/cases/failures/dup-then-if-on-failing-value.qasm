# Dup followed by If Negative on a quotient by zero: the copy fails when the
# If needs it.
#! stdout ">"
#! stderr "\nFail: divide by zero\n\n"
#! status 1
Push 62
OutputChar
Push 5
Push 0
Infix Modulo
Dup
If Negative "\t"
End
