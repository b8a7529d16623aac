# Swap with exactly one value:
# "Can't do " and its textual form, after the output before it.
#! stdout ">"
#! stderr "\nFail: user error\nReason: Can't do Swap\n\n"
#! status 1
Push 62
OutputChar
Push 1
Swap
End
