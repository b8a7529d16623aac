# Push 5; Retrieve on an empty heap: harmless until printed.
#! stdout "."
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 5
Retrieve
Discard
Push 46
OutputChar
Push 5
Retrieve
OutputNum
End
