# A failed left operand makes a failed sum; storing it is fine, reading it
# back and printing it fails.
#! stdout "ok"
#! stderr "\nFail: divide by zero\n\n"
#! status 1
Push 0
Push 1
Push 0
Infix Modulo
Push 1
Infix Plus
Store
Push 111
OutputChar
Push 107
OutputChar
Push 0
Retrieve
OutputNum
End
