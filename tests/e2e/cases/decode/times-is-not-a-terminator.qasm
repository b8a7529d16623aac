# T S S L is Infix Times: the line feed belongs to the opcode.
#! stdout "42"
#! stderr ""
#! status 0
Push 6
Push 7
raw T S S L
OutputNum
End
