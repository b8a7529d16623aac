# Store needs its address: an address that is a quotient by zero fails at
# the Store.
#! stdout ""
#! stderr "\nFail: divide by zero\n\n"
#! status 1
Push 1
Push 0
Infix Divide
Push 7
Store
End
