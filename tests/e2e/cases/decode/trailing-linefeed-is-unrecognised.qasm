# A single line feed left after the last complete instruction fails with
# "Unrecognised input" when reached, not as running past the end.
#! stdout "B"
#! stderr "\nFail: Unrecognised input\n"
#! status 1
Push 66
OutputChar
raw L
