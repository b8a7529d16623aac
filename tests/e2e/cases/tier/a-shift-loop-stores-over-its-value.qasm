# The shape of an insertion sort's shift: while j is not negative, cell
# j+1 = cell 2 + 1 (cell 2 read on every pass, kept in a register), cell
# 3 += cell 2, j = j - 1 (known not to overflow past the If). When j is 1
# the store is at cell 2 itself, and when it is 2 at cell 3. Cells 2, 3
# and 1 are printed.
#! stdout "51\n203\n52\n"
#! stderr ""
#! status 0
Push 2
Push 50
Store
Push 3
Push 0
Store
Push 900
Label inner
Dup
If Negative done
Dup
Push 1
Infix Plus
Push 2
Retrieve
Push 1
Infix Plus
Swap
Push 0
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
Jump inner
Label done
Discard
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
Push 1
Retrieve
OutputNum
Push 10
OutputChar
End
