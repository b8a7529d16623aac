# Storing 5 at address 3 into the empty heap makes cells 0 to 3 holding
# 0, 0, 0, 5: address 1 gives 0, address 3 gives 5, address 4 has no cell.
#! stdout "0 0 5 "
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 3
Push 5
Store
Push 1
Retrieve
OutputNum
Push 32
OutputChar
Push 0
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
End
