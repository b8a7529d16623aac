# If Negative on 0 does not branch; the tested value is popped all the same.
#! stdout "7"
#! stderr ""
#! status 0
Push 7
Push 0
If Negative no
OutputNum
End
Label no
Push 78
OutputChar
End
