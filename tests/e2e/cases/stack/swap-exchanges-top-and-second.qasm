# Swap exchanges the top two entries and leaves the third in place; three
# swaps are one.
#! stdout "219"
#! stderr ""
#! status 0
Push 9
Push 2
Push 1
Swap
Swap
Swap
OutputNum
OutputNum
OutputNum
End
