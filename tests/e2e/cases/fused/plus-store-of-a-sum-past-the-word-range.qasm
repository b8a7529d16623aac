# (2^62 - 1) + 1 stored and read back whole; 2^62 - 1 - (-1) likewise.
#! stdout "4611686018427387904 4611686018427387904"
#! stderr ""
#! status 0
Push 0
Push 4611686018427387903
Push 1
Infix Plus
Store
Push 1
Push 4611686018427387903
Push -1
Infix Minus
Store
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 1
Retrieve
OutputNum
End
