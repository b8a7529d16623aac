# With two Label instructions for one label, every transfer goes to the
# first, also from code after both.
#! stdout "1x1x1"
#! stderr ""
#! status 0
Push 2
Jump start
Label twice
Push 1
OutputNum
Dup
If Zero done
Push 1
Infix Minus
Push 120
OutputChar
Jump twice
Label twice
Push 50
OutputNum
Label start
Jump twice
Label done
End
