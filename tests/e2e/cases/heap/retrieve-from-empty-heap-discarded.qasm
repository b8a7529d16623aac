# A Retrieve at address 0 of the empty heap that is discarded never looks
# the cell up: normal end.
#! stdout ""
#! stderr ""
#! status 0
Push 0
Retrieve
Discard
End
