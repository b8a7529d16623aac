# A compiled loop keeps cells 1, 2 and 3 in registers from pass to pass
# (cell 1 += cell 2, cell 3 += cell 2) while it stores k at cell
# k mod 7 + 1, an address computed on the stack: on some passes that is
# one of the cells it holds (the highest, 3, or below it), on others the
# cell past them. Cells 1 to 4 are printed.
#! stdout "55\n1\n11\n3\n"
#! stderr ""
#! status 0
Push 1
Push 0
Store
Push 2
Push 100
Store
Push 3
Push 0
Store
Push 400
Label top
Push 1
Push 1
Retrieve
Push 2
Retrieve
Infix Plus
Store
Dup
Dup
Push 7
Infix Modulo
Push 1
Infix Plus
Swap
Store
Push 3
Push 3
Retrieve
Push 2
Retrieve
Infix Plus
Store
Push 1
Infix Minus
Dup
If Zero done
Jump top
Label done
Discard
Push 1
Retrieve
OutputNum
Push 10
OutputChar
Push 2
Retrieve
OutputNum
Push 10
OutputChar
Push 3
Retrieve
OutputNum
Push 10
OutputChar
Push 4
Retrieve
OutputNum
Push 10
OutputChar
End
