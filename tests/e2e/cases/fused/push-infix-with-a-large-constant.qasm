# Push of a constant beyond the machine word, then Infix: exact.
#! stdout "1180591620717411303425 -1180591620717411303423"
#! stderr ""
#! status 0
Push 1
Push 1180591620717411303424
Infix Plus
OutputNum
Push 32
OutputChar
Push 1
Push 1180591620717411303424
Infix Minus
OutputNum
End
