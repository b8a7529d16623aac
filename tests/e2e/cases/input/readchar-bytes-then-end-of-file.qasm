# With the input "ab" and no line feed, ReadChar gives 97, then 98, then
# fails with the end-of-input failure for hGetChar (input in block mode).
#! stdin "ab"
#! stdout "97 98 "
#! stderr "\nFail: end of file\nAction: hGetChar\n"
#! stderr "Handle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\n"
#! stderr "File: <stdin>\n\n"
#! status 1
Push 0
ReadChar
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 0
ReadChar
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 0
ReadChar
End
