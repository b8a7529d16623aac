# L S S L is Label with the empty label: a valid target, and an instruction
# of its own that the run passes through.
#! stdout "Y"
#! stderr ""
#! status 0
raw L S L L
Push 78
OutputChar
raw L S S L
Push 89
OutputChar
End
