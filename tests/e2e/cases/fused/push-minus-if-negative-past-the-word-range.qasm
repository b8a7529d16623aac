# -2^62 - 1 leaves the machine word; the test still sees a negative value.
#! stdout "N-4611686018427387905"
#! stderr ""
#! status 0
Push -4611686018427387904
Dup
Push 1
Infix Minus
If Negative Neg
End
Label Neg
Push 78
OutputChar
Push 1
Infix Minus
OutputNum
End
