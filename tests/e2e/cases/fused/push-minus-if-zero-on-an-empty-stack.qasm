# Push k; Infix Minus; If Zero with nothing below: the Push is performed,
# the Infix cannot be.
#! stdout ""
#! stderr "\nFail: user error\nReason: Can't do Infix Minus\n\n"
#! status 1
Push 5
Infix Minus
If Zero L
Label L
End
