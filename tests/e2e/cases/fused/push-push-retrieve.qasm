# Push k; Push a; Retrieve, alone and followed by Infix Minus, with the cell
# small, large, and missing (which fails only when needed).
#! stdout "7 10 3 -1180591620717411303414 ."
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 0
Push 7
Store
Push 1
Push 1180591620717411303424
Store
# [10 memory[0]]
Push 10
Push 0
Retrieve
OutputNum
Push 32
OutputChar
OutputNum
Push 32
OutputChar
# 10 - memory[0], 10 - memory[1]
Push 10
Push 0
Retrieve
Infix Minus
OutputNum
Push 32
OutputChar
Push 10
Push 1
Retrieve
Infix Minus
OutputNum
Push 32
OutputChar
# 10 - memory[5]: no cell
Push 10
Push 5
Retrieve
Infix Minus
Push 46
OutputChar
OutputNum
End
