# Squares a number until it is left pending, then divides and takes a
# remainder by zero that is never needed.
Push 0
Push 0
Store
Push 3
Label sq
Dup
Infix Times
Dup
Push 0
Infix Modulo
Discard
Push 1
Push 0
Retrieve
Infix Plus
Dup
Push 0
Swap
Store
Push 22
Infix Minus
If Negative sq
Push 7
Infix Modulo
OutputNum
End
