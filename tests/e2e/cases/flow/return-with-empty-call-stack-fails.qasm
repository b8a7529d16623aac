# After a call has returned, falling into the subroutine again reaches a
# Return with an empty call stack: "Can't do Return".
#! stdout "AA"
#! stderr "\nFail: user error\nReason: Can't do Return\n\n"
#! status 1
Call sub
Label sub
Push 65
OutputChar
Return
