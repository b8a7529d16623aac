# Push 1; Infix Plus; Store on one value: the sum is made, the Store
# cannot be.
#! stdout ""
#! stderr "\nFail: user error\nReason: Can't do Store\n\n"
#! status 1
Push 5
Push 1
Infix Plus
Store
End
