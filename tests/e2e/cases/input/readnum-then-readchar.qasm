# With the input "7", a line feed and "x", ReadNum gives 7 and a following
# ReadChar gives 120: the line feed went with the line.
#! stdin "7\nx"
#! stdout "7 120"
#! stderr ""
#! status 0
Push 1
ReadNum
Push 2
ReadChar
Push 1
Retrieve
OutputNum
Push 32
OutputChar
Push 2
Retrieve
OutputNum
End
