# A Call to an undefined label fails the same way when it is performed.
#! stdout "c"
#! stderr "\nFail: user error\nReason: Undefined label (\t\t)\n\n"
#! status 1
Push 99
OutputChar
Call "\t\t"
End
