# Divide is floor division: 7/2 is 3, -7/2 is -4, 7/-2 is -4, -7/-2 is 3.
#! stdout "3 -4 -4 3 "
#! stderr ""
#! status 0
Push 7
Push 2
Infix Divide
OutputNum
Push 32
OutputChar
Push -7
Push 2
Infix Divide
OutputNum
Push 32
OutputChar
Push 7
Push -2
Infix Divide
OutputNum
Push 32
OutputChar
Push -7
Push -2
Infix Divide
OutputNum
Push 32
OutputChar
End
