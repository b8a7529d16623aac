# The same program with no input: the read comes first and fails, so the
# end of input is reported, not the division by zero.
#! stdout ""
#! stderr "\nFail: end of file\nAction: hGetChar\nHandle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\nFile: <stdin>\n\n"
#! status 1
Push 1
Push 0
Infix Divide
ReadChar
End
