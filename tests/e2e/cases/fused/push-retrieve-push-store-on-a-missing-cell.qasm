# The address comes from a cell that does not exist: the Store needs it.
#! stdout ""
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 4
Retrieve
Push 1
Store
End
