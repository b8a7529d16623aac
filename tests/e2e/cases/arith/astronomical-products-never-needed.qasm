# Squaring 2 a hundred times would need 2^100 bits; the results are never
# needed, so the run ends at once.
#! stdout "done"
#! stderr ""
#! status 0
Push 2
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Discard
Push 100
OutputChar
Push 111
OutputChar
Push 110
OutputChar
Push 101
OutputChar
End
