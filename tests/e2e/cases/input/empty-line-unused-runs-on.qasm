# A single line feed is one empty line; it is not a number, but the value
# is never needed, so the run ends normally.
#! stdin "\n"
#! stdout "ok"
#! stderr ""
#! status 0
Push 0
ReadNum
Push 111
OutputChar
Push 107
OutputChar
End
