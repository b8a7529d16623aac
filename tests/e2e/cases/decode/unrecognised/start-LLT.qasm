# The opcode tokens L L T begin no instruction: "Unrecognised input" when
# the run reaches them, after the output before them.
#! stdout "!"
#! stderr "\nFail: Unrecognised input\n"
#! status 1
Push 33
OutputChar
raw L L T
End
