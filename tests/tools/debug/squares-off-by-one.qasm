# squares.qasm: keeps the squares of 1, 2 and 3 in cells 1 to 3 and writes
# them out; the address of each square is one too low.
cell i 10
Push i; Push 1; Store
Label fill
Push i; Retrieve; Push 1; Infix Minus   # the address: meant to be i
Push i; Retrieve; Dup; Infix Times
Store
Push i; Push i; Retrieve; Push 1; Infix Plus; Store
Push i; Retrieve; Push 4; Infix Minus; If Negative fill
Push 1; Retrieve; OutputNum; Push ' '; OutputChar
Push 2; Retrieve; OutputNum; Push ' '; OutputChar
Push 3; Retrieve; OutputNum; Push 10; OutputChar
End
