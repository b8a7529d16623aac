# A tab inside what looks like comment text is still a token: here it
# begins the OutputNum opcode.
#! stdout "1"
#! stderr ""
#! status 0
Push 1
bytes "#just_a_note:\t"
raw L S T
End
