# Dup pushes the top entry again; the entry below stays.
#! stdout "553"
#! stderr ""
#! status 0
Push 3
Push 5
Dup
OutputNum
OutputNum
OutputNum
End
