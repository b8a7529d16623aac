# A Retrieve at address -1 whose value is printed fails with the negative
# index message, also when the heap has cells.
#! stdout ""
#! stderr "\nFail: Prelude.(!!): negative index\n\n"
#! status 1
Push 0
Push 1
Store
Push -1
Retrieve
OutputNum
End
