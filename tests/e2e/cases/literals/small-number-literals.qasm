# Number literals after a Push (S S): S L is 0, T L is 0 (no negative zero),
# S T L is 1, T T L is -1, S T S T L is 5, T T S L is -2, S S S T L is 1
# (a leading 0 digit changes nothing).
#! stdout "0 0 1 -1 5 -2 1 "
#! stderr ""
#! status 0
raw S S  S L
OutputNum
Push 32
OutputChar
raw S S  T L
OutputNum
Push 32
OutputChar
raw S S  S T L
OutputNum
Push 32
OutputChar
raw S S  T T L
OutputNum
Push 32
OutputChar
raw S S  S T S T L
OutputNum
Push 32
OutputChar
raw S S  T T S L
OutputNum
Push 32
OutputChar
raw S S  S S S T L
OutputNum
Push 32
OutputChar
End
