# Return resumes at the instruction right after the Call.
#! stdout "AB"
#! stderr ""
#! status 0
Call sub
Push 66
OutputChar
End
Label sub
Push 65
OutputChar
Return
