# A failing quotient duplicated and both copies discarded: normal end.
#! stdout ""
#! stderr ""
#! status 0
Push 1
Push 0
Infix Divide
Dup
Discard
Discard
End
