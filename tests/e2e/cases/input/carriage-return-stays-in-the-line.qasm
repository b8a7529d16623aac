# The carriage return belongs to the line (white space to the number);
# the line feed after it is consumed, so ReadChar gets "z".
#! stdin "17\r\nz"
#! stdout "17 122 "
#! stderr ""
#! status 0
Push 0
ReadNum
Push 1
ReadChar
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
End
