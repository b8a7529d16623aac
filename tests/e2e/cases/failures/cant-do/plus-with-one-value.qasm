# Infix Plus on one value:
# "Can't do " and its textual form, after the output before it.
#! stdout ">"
#! stderr "\nFail: user error\nReason: Can't do Infix Plus\n\n"
#! status 1
Push 62
OutputChar
Push 1
Infix Plus
End
