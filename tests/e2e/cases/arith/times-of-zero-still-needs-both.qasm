# A product with 0 as left operand still needs the right one, so a failing
# right operand fails.
#! stdout ""
#! stderr "\nFail: divide by zero\n\n"
#! status 1
Push 0
Push 1
Push 0
Infix Divide
Infix Times
OutputNum
End
