# The address 2 times 3 is computed when the byte is stored.
#! stdin "z"
#! stdout "122 "
#! stderr ""
#! status 0
Push 2
Push 3
Infix Times
ReadChar
Push 6
Retrieve
OutputNum
Push 32
OutputChar
End
