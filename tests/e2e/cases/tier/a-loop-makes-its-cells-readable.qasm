# A loop, entered by a Call (its label a head that a prologue goes into),
# whose every pass stores cell 9000 and cell 1 at a computed address, then
# reads the counter (cell 0) and cell 9000 back: its head checks that the
# store limit is not 0 and that cell 9000 is readable, which every pass
# after the first knows, and the loads and stores in the loop check
# neither. The first pass makes cell 9000 readable.
#! stdout "0 1|"
#! stderr ""
#! status 0
Jump begin
Label top
Push 9000
Push 3
Store
Push 0
Retrieve
Dup
Infix Minus
Push 1
Infix Plus
Push 2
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
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 9000
Retrieve
Push 1
Retrieve
Infix Minus
OutputNum
Push 124
OutputChar
End
Label begin
Push 0
Push 6000
Store
Call top
End
