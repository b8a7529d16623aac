# A Retrieve reads the heap as it stood when it was performed: storing 9 at
# address 0 afterwards does not change the retrieved 5.
#! stdout "5"
#! stderr ""
#! status 0
Push 0
Push 5
Store
Push 0
Retrieve
Push 0
Push 9
Store
OutputNum
End
