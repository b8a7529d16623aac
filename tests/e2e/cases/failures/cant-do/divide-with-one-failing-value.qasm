# Infix Divide on one value, itself a quotient by zero that is not computed:
# "Can't do " and its textual form, after the output before it.
#! stdout ">"
#! stderr "\nFail: user error\nReason: Can't do Infix Divide\n\n"
#! status 1
Push 62
OutputChar
Push 1
Push 0
Infix Divide
Infix Divide
End
