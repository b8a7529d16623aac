# ReadNum lines in the accepted forms: blanks around, a carriage return,
# minus signs as tokens of their own, parentheses, hexadecimal, octal,
# exponents, -0, leading zeros, tab and no-break space as white space.
#! stdin "17\n"
#! stdin " 17 \n"
#! stdin "17\r\n"
#! stdin "-17\n"
#! stdin "- 17\n"
#! stdin "(-17)\n"
#! stdin "-(17)\n"
#! stdin "- -17\n"
#! stdin "((17))\n"
#! stdin "0x1F\n"
#! stdin "0X1f\n"
#! stdin "0o17\n"
#! stdin "1e3\n"
#! stdin "1E+3\n"
#! stdin "-0\n"
#! stdin "00\n"
#! stdin "\t12\xA0\n"
#! stdin "007\n"
#! stdout "17 17 17 -17 -17 -17 -17 17 17 31 31 15 1000 1000 0 0 12 7 "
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
Push 4
ReadNum
Push 5
ReadNum
Push 6
ReadNum
Push 7
ReadNum
Push 8
ReadNum
Push 9
ReadNum
Push 10
ReadNum
Push 11
ReadNum
Push 12
ReadNum
Push 13
ReadNum
Push 14
ReadNum
Push 15
ReadNum
Push 16
ReadNum
Push 17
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
Push 4
Retrieve
OutputNum
Push 32
OutputChar
Push 5
Retrieve
OutputNum
Push 32
OutputChar
Push 6
Retrieve
OutputNum
Push 32
OutputChar
Push 7
Retrieve
OutputNum
Push 32
OutputChar
Push 8
Retrieve
OutputNum
Push 32
OutputChar
Push 9
Retrieve
OutputNum
Push 32
OutputChar
Push 10
Retrieve
OutputNum
Push 32
OutputChar
Push 11
Retrieve
OutputNum
Push 32
OutputChar
Push 12
Retrieve
OutputNum
Push 32
OutputChar
Push 13
Retrieve
OutputNum
Push 32
OutputChar
Push 14
Retrieve
OutputNum
Push 32
OutputChar
Push 15
Retrieve
OutputNum
Push 32
OutputChar
Push 16
Retrieve
OutputNum
Push 32
OutputChar
Push 17
Retrieve
OutputNum
Push 32
OutputChar
End
