# The quotient by zero fails only at the OutputNum that needs it, after the
# character written before.
#! stdout "A"
#! stderr "\nFail: divide by zero\n\n"
#! status 1
Push 1
Push 0
Infix Divide
Push 65
OutputChar
OutputNum
