# If Negative with the label tab, space on an empty stack (the tab shown as \t):
# "Can't do " and its textual form, after the output before it.
#! stdout ">"
#! stderr "\nFail: user error\nReason: Can't do If Negative \"\\t \"\n\n"
#! status 1
Push 62
OutputChar
If Negative "\t "
End
