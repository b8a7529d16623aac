# An empty input: the first ReadNum fails at once.
#! stdout ""
#! stderr "\nFail: end of file\nAction: hGetLine\n"
#! stderr "Handle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\n"
#! stderr "File: <stdin>\n\n"
#! status 1
Push 0
ReadNum
End
