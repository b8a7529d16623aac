# Return needs a call-stack entry whatever the value stack holds.
#! stdout ""
#! stderr "\nFail: user error\nReason: Can't do Return\n\n"
#! status 1
Push 5
Push 6
Return
