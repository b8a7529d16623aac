# Call and Return leave the value stack alone: values pushed inside the
# subroutine are there after it.
#! stdout "98"
#! stderr ""
#! status 0
Push 8
Call sub
OutputNum
OutputNum
End
Label sub
Push 9
Return
