# Storing a retrieved value that would fail succeeds; the failure comes
# only when that cell is retrieved again and needed.
#! stdout "s"
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 1
Push 7
Retrieve
Store
Push 115
OutputChar
Push 1
Retrieve
OutputNum
End
