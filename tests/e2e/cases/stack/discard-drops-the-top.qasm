# Discard pops the top entry only.
#! stdout "7"
#! stderr ""
#! status 0
Push 7
Push 8
Discard
OutputNum
End
