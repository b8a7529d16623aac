# ReadNum reads its line before it needs the address, a division by zero.
#! stdin "5\n"
#! stdout ""
#! stderr "\nFail: divide by zero\n\n"
#! status 1
Push 1
Push 0
Infix Modulo
ReadNum
End
