# L T S then S L is If Zero with the one-character label space.
#! stdout "Y"
#! stderr ""
#! status 0
Push 0
raw L T S S L
Push 78
OutputChar
End
Label " "
Push 89
OutputChar
End
