# Needing the value of a number literal without a sign fails with
# "Prelude.last: empty list", after the output before it.
#! stdout ">"
#! stderr "\nFail: Prelude.last: empty list\n"
#! status 1
raw S S L
Push 62
OutputChar
OutputNum
End
