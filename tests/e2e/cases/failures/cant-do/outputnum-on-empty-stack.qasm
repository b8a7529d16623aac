# OutputNum on an empty stack:
# "Can't do " and its textual form, after the output before it.
#! stdout ">"
#! stderr "\nFail: user error\nReason: Can't do OutputNum\n\n"
#! status 1
Push 62
OutputChar
OutputNum
End
