# A search for an undefined label decodes the rest of the program and meets
# an unrecognised opcode first: that failure is reported instead.
#! stdout "A"
#! stderr "\nFail: Unrecognised input\n"
#! status 1
Push 65
OutputChar
Jump "\t\t\t"
End
raw S T
