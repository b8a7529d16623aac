# If Zero on 0 branches; the tested value is popped.
#! stdout "7"
#! stderr ""
#! status 0
Push 7
Push 0
If Zero yes
Push 78
OutputChar
End
Label yes
OutputNum
End
