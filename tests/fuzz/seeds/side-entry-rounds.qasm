# A loop that a return point's frame takes, so that the run loop comes back
# into it through its side entry, after each time compiled code hands the
# run back at an OutputNum: with a boxed counter, with a boxed value in the
# cell the loop holds, and while a retrieval at a pending address holds
# the heap (the held value, cell 0 as it was, is written last).
Push 0
Push 0
Store
Push 1
Push 1
Store
Push 0
Label loop
Dup
Push 3
Infix Times
Push 0
Retrieve
Infix Plus
Push 0
Swap
Store
Dup
Call square
Push 0
Retrieve
Infix Plus
Push 0
Swap
Store
Push 1
Infix Plus
Dup
Push 6000
Infix Minus
If Negative loop
Discard
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 1
Push 1
Retrieve
Push 1
Infix Plus
Store
Push 1
Retrieve
Push 2
Infix Minus
If Zero counter
Push 1
Retrieve
Push 3
Infix Minus
If Zero cell
Push 1
Retrieve
Push 4
Infix Minus
If Zero held
OutputNum
End
Label counter
Push 4611686018427387904
Jump loop
Label cell
Push 0
Push 4611686018427387904
Store
Push 5990
Jump loop
Label held
Push 0
Push 5
Store
Push 9
Push 2
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Minus
Store
Push 9
Retrieve
Retrieve
Push 5990
Jump loop
Label square
Dup
Infix Times
Push 17
Infix Modulo
Return
