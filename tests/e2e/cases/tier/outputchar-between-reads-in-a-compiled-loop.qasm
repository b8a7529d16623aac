# A loop that is compiled before it reads: it echoes each byte of a line
# plus one (ReadChar, OutputChar), and at each line feed reads the next
# line as a number with ReadNum and writes it with OutputNum and a line
# feed, until the number 0: every byte in the order read and written.
#! stdin "abc\n12\nxyz\n-5\nq\n0\n"
#! stdout "bcd12\nyz{-5\nr0\n"
#! stderr ""
#! status 0
Push 0
Push 0
Store
Label top
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Push 0
Retrieve
Push 6000
Infix Minus
If Negative top
Push 1
ReadChar
Push 1
Retrieve
Push 10
Infix Minus
If Zero number
Push 1
Retrieve
Push 1
Infix Plus
OutputChar
Jump top
Label number
Push 2
ReadNum
Push 2
Retrieve
OutputNum
Push 10
OutputChar
Push 2
Retrieve
If Zero done
Jump top
Label done
End
