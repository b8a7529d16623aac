# A compiled loop stores 1000 / (2500 - i) in cell 3 + i for i = 0 .. 5999:
# at i = 2500 the quotient is the division failure, stored but not needed.
# After the loop, cells 2502 and 2504 (1000 and -1000) add up to 0, "ok"
# is printed, and then cell 2503 is needed: "divide by zero".
#! stdout "0ok"
#! stderr "\nFail: divide by zero\n\n"
#! status 1
Push 0
Push 0
Store
Label top
Push 0
Retrieve
Push 3
Infix Plus
Push 1000
Push 2500
Push 0
Retrieve
Infix Minus
Infix Divide
Store
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Push 0
Retrieve
Push 6000
Infix Minus
If Zero done
Jump top
Label done
Push 2502
Retrieve
Push 2504
Retrieve
Infix Plus
OutputNum
Push 111
OutputChar
Push 107
OutputChar
Push 2503
Retrieve
OutputNum
End
