# Retrieving address 2, then storing a new value at address 2, then
# printing: the value the cell held before the store; a new retrieval then
# gives the new value.
#! stdout "3 8"
#! stderr ""
#! status 0
Push 3
Push 0
Store
Push 2
Push 3
Store
Push 2
Retrieve
Push 2
Push 8
Store
OutputNum
Push 32
OutputChar
Push 2
Retrieve
OutputNum
End
