# Storing at address 2 of a heap of five cells changes only the third cell;
# the heap still has five cells.
#! stdout "10 11 42 13 14 "
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 4
Push 14
Store
Push 0
Push 10
Store
Push 1
Push 11
Store
Push 2
Push 12
Store
Push 3
Push 13
Store
Push 2
Push 42
Store
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 1
Retrieve
OutputNum
Push 32
OutputChar
Push 2
Retrieve
OutputNum
Push 32
OutputChar
Push 3
Retrieve
OutputNum
Push 32
OutputChar
Push 4
Retrieve
OutputNum
Push 32
OutputChar
Push 5
Retrieve
OutputNum
End
