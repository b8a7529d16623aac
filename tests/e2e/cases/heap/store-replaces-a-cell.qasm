# Storing 7 then 9 at address 0 leaves one cell holding 9.
#! stdout "9"
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 0
Push 7
Store
Push 0
Push 9
Store
Push 0
Retrieve
OutputNum
Push 1
Retrieve
OutputNum
End
