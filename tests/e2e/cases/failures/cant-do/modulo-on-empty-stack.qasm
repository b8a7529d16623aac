# Infix Modulo on an empty stack:
# "Can't do " and its textual form, after the output before it.
#! stdout ">"
#! stderr "\nFail: user error\nReason: Can't do Infix Modulo\n\n"
#! status 1
Push 62
OutputChar
Infix Modulo
End
