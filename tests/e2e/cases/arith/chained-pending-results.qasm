# A pending result can feed other pending results; each is computed once,
# when the last one is needed: ((2 + 3) * (2 + 3)) - 4 is 21.
#! stdout "21"
#! stderr ""
#! status 0
Push 2
Push 3
Infix Plus
Dup
Infix Times
Push 4
Infix Minus
OutputNum
End
