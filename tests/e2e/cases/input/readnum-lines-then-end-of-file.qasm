# With the input "12", a line feed and "34" without one, ReadNum gives 12,
# then 34 (a last line without a line feed), then fails for hGetLine.
#! stdin "12\n34"
#! stdout "12 34 "
#! stderr "\nFail: end of file\nAction: hGetLine\n"
#! stderr "Handle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\n"
#! stderr "File: <stdin>\n\n"
#! status 1
Push 0
ReadNum
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 0
ReadNum
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 0
ReadNum
End
