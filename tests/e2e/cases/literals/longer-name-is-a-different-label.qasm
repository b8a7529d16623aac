# The label names S S and S S S are different labels: a Jump with S S S
# passes the Label S S.
#! stdout "Y"
#! stderr ""
#! status 0
raw L S L  S S S L
raw L S S  S S L
Push 78
OutputChar
End
raw L S S  S S S L
Push 89
OutputChar
End
