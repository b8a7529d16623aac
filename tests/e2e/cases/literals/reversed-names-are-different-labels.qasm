# The label names S T and T S are different labels: a Jump with S T passes
# the Label T S and lands on the Label S T.
#! stdout "Y"
#! stderr ""
#! status 0
raw L S L  S T L
raw L S S  T S L
Push 78
OutputChar
End
raw L S S  S T L
Push 89
OutputChar
End
