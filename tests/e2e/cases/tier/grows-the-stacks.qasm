# A compiled loop pushes 6000 values (the value stack grows past its first
# allocation) and another adds them up, counting in cell 0; then a
# recursion 6000 calls deep (the call stack grows too) adds 1 .. 6000.
#! stdout "18003000 18003000"
#! stderr ""
#! status 0
Push 0
Push 6000
Label fill
Dup
Push 1
Infix Minus
Dup
If Zero filled
Jump fill
Label filled
Discard
Push 0
Push 6000
Store
Label sum
Infix Plus
Push 0
Push 0
Retrieve
Push 1
Infix Minus
Store
Push 0
Retrieve
If Zero summed
Jump sum
Label summed
OutputNum
Push 32
OutputChar
Push 6000
Call add
OutputNum
End
# add: [.. n] -> [.. 1 + 2 + .. + n]
Label add
Dup
If Zero base
Dup
Push 1
Infix Minus
Call add
Infix Plus
Return
Label base
Return
