# Infix takes the second entry as left operand and the top as right:
# 10 - 3, 10 + 3, 10 * 3, 10 / 3, 10 mod 3.
#! stdout "7 13 30 3 1"
#! stderr ""
#! status 0
Push 10
Push 3
Infix Minus
OutputNum
Push 32
OutputChar
Push 10
Push 3
Infix Plus
OutputNum
Push 32
OutputChar
Push 10
Push 3
Infix Times
OutputNum
Push 32
OutputChar
Push 10
Push 3
Infix Divide
OutputNum
Push 32
OutputChar
Push 10
Push 3
Infix Modulo
OutputNum
End
