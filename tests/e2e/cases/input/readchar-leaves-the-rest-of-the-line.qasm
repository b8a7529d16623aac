# Byte and line reads interleave over one buffer: "a", then the line "b"
# (never needed), then "c" and "d", then the end of input for the line.
#! stdin "ab\ncd"
#! stdout "97 99 100 "
#! stderr "\nFail: end of file\nAction: hGetLine\nHandle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\nFile: <stdin>\n\n"
#! status 1
Push 0
ReadChar
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 1
ReadNum
Push 2
ReadChar
Push 2
Retrieve
OutputNum
Push 32
OutputChar
Push 3
ReadChar
Push 3
Retrieve
OutputNum
Push 32
OutputChar
Push 4
ReadNum
End
