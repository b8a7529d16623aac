# The same line, never needed: nothing is computed and the run ends.
#! stdin "1e10000001\n"
#! stdout "!"
#! stderr ""
#! status 0
Push 0
ReadNum
Push 33
OutputChar
End
