# A loop with a conditional exit and a backward Jump: prints 3, 2, 1.
#! stdout "321"
#! stderr ""
#! status 0
Push 3
Label top
Dup
If Zero done
Dup
OutputNum
Push 1
Infix Minus
Jump top
Label done
End
