# With no input, ReadNum's read fails before the address is computed.
#! stdout ""
#! stderr "\nFail: end of file\nAction: hGetLine\nHandle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\nFile: <stdin>\n\n"
#! status 1
Push 1
Push 0
Infix Modulo
ReadNum
End
