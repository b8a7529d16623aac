# A remainder by zero fails at the If that tests it, before any label
# search (its label is defined nowhere).
#! stdout ""
#! stderr "\nFail: divide by zero\n\n"
#! status 1
Push 1
Push 0
Infix Modulo
If Zero "\t\t\t"
End
