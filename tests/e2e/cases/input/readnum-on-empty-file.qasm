# Standard input an empty regular file (not the null device): the first
# ReadNum fails with the end of input for hGetLine; the output before it
# stays.
#! stdin ""
#! stdout "?"
#! stderr "\nFail: end of file\nAction: hGetLine\nHandle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\nFile: <stdin>\n\n"
#! status 1
Push 63
OutputChar
Push 0
ReadNum
End
