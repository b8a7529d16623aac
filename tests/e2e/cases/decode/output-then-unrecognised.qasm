# Output written before an unrecognised opcode stands.
#! stdout "A"
#! stderr "\nFail: Unrecognised input\n"
#! status 1
Push 65
OutputChar
raw S T
End
