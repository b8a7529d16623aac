# A sum stored at -1: the store is refused.
#! stdout ""
#! stderr "\nFail: Store at a negative heap address\n"
#! status 1
Push -1
Push 1
Push 2
Infix Plus
Store
End
