# Infix Plus; Store on two values: the sum is made, the Store cannot be.
#! stdout ""
#! stderr "\nFail: user error\nReason: Can't do Store\n\n"
#! status 1
Push 1
Push 2
Infix Plus
Store
End
