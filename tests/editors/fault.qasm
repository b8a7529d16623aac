# Reads two numbers and writes the larger; one name is misspelt.
Label main
    Push 0
    ReadNum
    Push 1
    ReadNum
    Call larger
    Outputnum
    End
cell first 0
# The larger of cells 0 and 1, on the stack.
Label larger
    Push first
    Retrieve
    Push 1
    Retrieve
    Infix Minus
    If Negative second
    Push 0
    Retrieve
    Return
Label second
    Push 1
    Retrieve
    Return
