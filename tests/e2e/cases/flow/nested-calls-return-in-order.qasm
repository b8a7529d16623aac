# Calls nest: each Return goes back to its own caller, most recent first.
#! stdout "1234"
#! stderr ""
#! status 0
Call outer
Push 4
OutputNum
End
Label outer
Push 1
OutputNum
Call inner
Push 3
OutputNum
Return
Label inner
Push 2
OutputNum
Return
