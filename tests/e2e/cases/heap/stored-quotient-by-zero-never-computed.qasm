# Store does not need the value it stores: a quotient by zero stored and
# never retrieved causes no failure.
#! stdout ""
#! stderr ""
#! status 0
Push 0
Push 1
Push 0
Infix Divide
Store
End
