# Push k; Push a; Retrieve; Infix Minus; If with the cell small, large, and
# past the word range after the subtraction.
#! stdout "abc"
#! stderr ""
#! status 0
Push 0
Push 5
Store
Push 1
Push 1180591620717411303424
Store
Push 2
Push -4611686018427387904
Store
# 3 - 5 < 0
Push 3
Push 0
Retrieve
Infix Minus
If Negative A
End
Label A
Push 97
OutputChar
# 3 - 2^70 < 0
Push 3
Push 1
Retrieve
Infix Minus
If Negative B
End
Label B
Push 98
OutputChar
# (2^62 - 1) - (-2^62) is not 0 and not negative
Push 4611686018427387903
Push 2
Retrieve
Infix Minus
If Zero Bad
Push 4611686018427387903
Push 2
Retrieve
Infix Minus
If Negative Bad
Push 99
OutputChar
End
Label Bad
End
