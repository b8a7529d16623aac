# The address is a quotient by zero: the Store needs it and fails.
#! stdout ""
#! stderr "\nFail: divide by zero\n\n"
#! status 1
Push 1
Push 0
Infix Divide
Push 10
Push 1
Infix Minus
Store
End
