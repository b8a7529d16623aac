# Insertion sort of 300 cells at the heap's end, i and j on the stack:
# the loops that the run loop enters in their middle take i up to 299
# (its If) and j from it, and check the top of the loads at j + 8 and of
# the stores at j + 9, the heap's last cell, once on the way in. The
# weighted sum of the sorted cells is printed.
#! stdout "966078260"
#! stderr ""
#! status 0
Push 0
Push 12345
Store
Push 0
Label Gen
Push 0
Push 0
Retrieve
Push 16807
Infix Times
Push 2147483647
Infix Modulo
Store
Dup
Push 8
Infix Plus
Push 0
Retrieve
Push 65536
Infix Divide
Store
Push 1
Infix Plus
Dup
Push 300
Infix Minus
If Zero Sort
Jump Gen
Label Sort
Discard
Push 1
Label Outer
Dup
Push 300
Infix Minus
If Zero Sorted
Dup
Push 2
Swap
Push 8
Infix Plus
Retrieve
Store
Dup
Push 1
Infix Minus
Label Inner
Dup
If Negative Place
Dup
Push 8
Infix Plus
Retrieve
Push 2
Retrieve
Swap
Infix Minus
If Negative Shift
Label Place
Push 9
Infix Plus
Push 2
Retrieve
Store
Push 1
Infix Plus
Jump Outer
Label Shift
Dup
Dup
Push 8
Infix Plus
Retrieve
Swap
Push 9
Infix Plus
Swap
Store
Push 1
Infix Minus
Jump Inner
Label Sorted
Push 0
Swap
Label Sum
Dup
If Zero Done
Dup
Dup
Push 7
Infix Plus
Retrieve
Infix Times
Swap
Push 2
Swap
Store
Infix Plus
Push 2
Retrieve
Push 1
Infix Minus
Jump Sum
Label Done
Discard
OutputNum
End
