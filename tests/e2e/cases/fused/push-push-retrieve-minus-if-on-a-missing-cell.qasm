# The cell does not exist: the failure comes at the If that needs it.
#! stdout "."
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 46
OutputChar
Push 3
Push 9
Retrieve
Infix Minus
If Zero L
Label L
End
