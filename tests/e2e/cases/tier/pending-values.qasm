# Values that are pending or large meet compiled code: a number read from
# input (pending until needed) and a large one are stored in cells 1 and 2;
# a compiled loop adds cell 1 + cell 2 into cell 3 over and over, which the
# run loop does (its operands are not small), and the result is printed.
# An input line that is not a number is needed only when printed.
#! stdin "12\nzz\n"
#! stdout "9223372036854775820|"
#! stderr "\nFail: Prelude.read: no parse\n"
#! status 1
Push 1
ReadNum
Push 2
Push 9223372036854775808
Store
Push 5
ReadNum
Push 0
Push 6000
Store
Label top
Push 3
Push 1
Retrieve
Push 2
Retrieve
Infix Plus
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
Push 3
Retrieve
OutputNum
Push 124
OutputChar
Push 5
Retrieve
OutputNum
End
