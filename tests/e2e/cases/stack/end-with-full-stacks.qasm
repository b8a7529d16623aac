# End ends the run normally whatever the stacks and the heap hold, values
# that would fail included.
#! stdout ""
#! stderr ""
#! status 0
Push 1
Push 0
Infix Divide
Push 4
Push 4
Store
Call sub
Label sub
End
