# Modulo has the sign of the divisor: 7%2 is 1, -7%2 is 1, 7%-2 is -1,
# -7%-2 is -1.
#! stdout "1 1 -1 -1 "
#! stderr ""
#! status 0
Push 7
Push 2
Infix Modulo
OutputNum
Push 32
OutputChar
Push -7
Push 2
Infix Modulo
OutputNum
Push 32
OutputChar
Push 7
Push -2
Infix Modulo
OutputNum
Push 32
OutputChar
Push -7
Push -2
Infix Modulo
OutputNum
Push 32
OutputChar
End
