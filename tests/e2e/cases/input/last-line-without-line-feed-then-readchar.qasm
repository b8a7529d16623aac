# After the last line "12" nothing is left: ReadChar meets the end of input.
#! stdin "12"
#! stdout "12 "
#! stderr "\nFail: end of file\nAction: hGetChar\nHandle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\nFile: <stdin>\n\n"
#! status 1
Push 0
ReadNum
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 1
ReadChar
End
