# A counted loop through a subroutine that stores into the heap.
Push 5
Label loop
Dup
Call put
Push 1
Infix Minus
Dup
If Zero done
Jump loop
Label put
Dup
Dup
Infix Times
Store
Return
Label done
Push 4611686018427387904
Push 99
Store
Push 1000000000000000000000000000000
Push -3
Store
Push 3
Retrieve
OutputNum
End
