# A Push followed by Infix Minus on an otherwise empty stack: the Push is
# performed and the Infix cannot be.
#! stdout ">"
#! stderr "\nFail: user error\nReason: Can't do Infix Minus\n\n"
#! status 1
Push 62
OutputChar
Push 9
Infix Minus
End
