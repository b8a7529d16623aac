# 10 to the power 10000000 is within the limit: If Zero needs it, finds it
# not zero and does not branch.
#! stdin "1e10000000\n"
#! stdout "!"
#! stderr ""
#! status 0
Push 0
ReadNum
Push 0
Retrieve
If Zero zero
Push 33
OutputChar
End
Label zero
End
