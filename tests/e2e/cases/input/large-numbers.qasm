# Numbers of any size, in each numeral form, and exact arithmetic on them.
#! stdin "123456789012345678901234567890\n1e30\n  ( -0x1F )  \n0o777777777777777777777777\n"
#! stdout "123456789012345678901234567890 1000000000000000000000000000000 -31 4722366482869645213695 1123456789"
#! stdout "012345678901234567890 "
#! stderr ""
#! status 0
Push 0
ReadNum
Push 1
ReadNum
Push 2
ReadNum
Push 3
ReadNum
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 1
Retrieve
OutputNum
Push 32
OutputChar
Push 2
Retrieve
OutputNum
Push 32
OutputChar
Push 3
Retrieve
OutputNum
Push 32
OutputChar
Push 0
Retrieve
Push 1
Retrieve
Infix Plus
OutputNum
Push 32
OutputChar
End
