# Infix Times on an empty stack:
# "Can't do " and its textual form, after the output before it.
#! stdout ">"
#! stderr "\nFail: user error\nReason: Can't do Infix Times\n\n"
#! status 1
Push 62
OutputChar
Infix Times
End
