# A million loop iterations run in constant depth; a second counter,
# incremented each time but needed only at the end, is computed then.
#! stdout "1000000"
#! stderr ""
#! status 0
Push 0          # the counter that is never tested
Push 0          # heap cell 0: the loop counter that is tested
Push 1000000
Store
Label loop
Push 1
Infix Plus
Push 0
Push 0
Retrieve
Push 1
Infix Minus
Store
Push 0
Retrieve
If Zero done
Jump loop
Label done
OutputNum
End
