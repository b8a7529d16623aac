# A compiled loop tests cells 0, 1, 2, ... of a heap of 7000 cells: the
# value retrieved past the end is "index too large" when the If needs it.
#! stdout ""
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 6999
Push 0
Store
Push 0
Label top
Dup
Retrieve
If Negative never
Push 1
Infix Plus
Jump top
Label never
End
