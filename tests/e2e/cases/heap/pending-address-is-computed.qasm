# Addresses may be pending results: 1 + 2 stores at 3, and 6 / 2 reads it.
#! stdout "44"
#! stderr ""
#! status 0
Push 1
Push 2
Infix Plus
Push 44
Store
Push 6
Push 2
Infix Divide
Retrieve
OutputNum
End
