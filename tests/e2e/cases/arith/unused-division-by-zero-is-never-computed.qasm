# A quotient by zero that is discarded is never computed: normal end.
#! stdout ""
#! stderr ""
#! status 0
Push 1
Push 0
Infix Divide
Discard
End
