# An empty input: the first ReadChar fails at once.
#! stdout ""
#! stderr "\nFail: end of file\nAction: hGetChar\n"
#! stderr "Handle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\n"
#! stderr "File: <stdin>\n\n"
#! status 1
Push 0
ReadChar
End
