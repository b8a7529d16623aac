# Store with only one value:
# "Can't do " and its textual form, after the output before it.
#! stdout ">"
#! stderr "\nFail: user error\nReason: Can't do Store\n\n"
#! status 1
Push 62
OutputChar
Push 0
Store
End
