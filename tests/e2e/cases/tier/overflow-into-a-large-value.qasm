# x = 3x + 1, 6000 times from 1, in a compiled loop: x leaves the word range
# after about forty passes and the run loop carries on with large values.
# Cell 0 counts down, cell 1 holds x; x modulo 1000000007 is printed.
#! stdout "624532680"
#! stderr ""
#! status 0
Push 0
Push 6000
Store
Push 1
Push 1
Store
Label top
Push 1
Push 1
Retrieve
Push 3
Infix Times
Push 1
Infix Plus
Store
Push 0
Push 0
Retrieve
Push 1
Infix Minus
Store
Push 0
Retrieve
If Zero done
Jump top
Label done
Push 1
Retrieve
Push 1000000007
Infix Modulo
OutputNum
End
