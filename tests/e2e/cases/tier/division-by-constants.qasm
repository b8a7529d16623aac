# Floor division and remainder by constants (powers of two, others, and
# negative ones) over i = -3000 .. 2999, in a loop hot enough to be compiled.
# Cell 0 holds i, cell 1 the sum of every quotient and remainder.
#! stdout "3000000033500"
#! stderr ""
#! status 0
Push 0
Push -3000
Store
Push 1
Push 0
Store
Label top
Push 1
Push 1
Retrieve
Push 0
Retrieve
Push 7
Infix Divide
Infix Plus
Push 0
Retrieve
Push 7
Infix Modulo
Infix Plus
Push 0
Retrieve
Push -4
Infix Divide
Infix Plus
Push 0
Retrieve
Push -4
Infix Modulo
Infix Plus
Push 0
Retrieve
Push 8
Infix Divide
Infix Plus
Push 0
Retrieve
Push 8
Infix Modulo
Infix Plus
Push 0
Retrieve
Push -3
Infix Divide
Infix Plus
Push 0
Retrieve
Push -3
Infix Modulo
Infix Plus
Push 0
Retrieve
Push 1000000007
Infix Modulo
Infix Plus
Push 0
Retrieve
Push 2
Infix Divide
Infix Plus
Push 0
Retrieve
Push 2
Infix Modulo
Infix Plus
Store
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Push 0
Retrieve
Push 3000
Infix Minus
If Zero done
Jump top
Label done
Push 1
Retrieve
OutputNum
End
