# sort.qasm: reads numbers up to a 0, sorts them and writes them one per
# line. Cell 0 holds the count, cell 1 an index, cell 2 whether a pass
# swapped, cell 3 a swap's spare; the numbers are in cells 10, 11, ...
    Push 0
    Push 0
    Store
Label read
    Push 0
    Retrieve
    Push 10
    Infix Plus
    Dup
    ReadNum
    Retrieve
    If Zero sort
    Push 0
    Push 0
    Retrieve
    Push 1
    Infix Plus
    Store
    Jump read
Label sort
    Call pass
    Push 2
    Retrieve
    If Zero print
    Jump sort

# pass: one sweep, swapping neighbours that are out of order
Label pass
    Push 2
    Push 0
    Store
    Push 1
    Push 10
    Store
Label pass_loop
    Push 1
    Retrieve
    Push 1
    Infix Plus
    Push 0
    Retrieve
    Push 10
    Infix Plus
    Infix Minus
    If Negative pass_body
    Return
Label pass_body
    Push 1
    Retrieve
    Push 1
    Infix Plus
    Retrieve
    Push 1
    Retrieve
    Retrieve
    Infix Minus
    If Negative pass_swap
    Jump pass_next
Label pass_swap
    Push 1
    Retrieve
    Call swap
    Push 2
    Push 1
    Store
Label pass_next
    Push 1
    Push 1
    Retrieve
    Push 1
    Infix Plus
    Store
    Jump pass_loop

# swap: exchanges the cells at a and a + 1 (a on the stack)
Label swap
    Dup
    Retrieve
    Push 3
    Swap
    Store
    Dup
    Dup
    Push 1
    Infix Plus
    Retrieve
    Store
    Push 1
    Infix Plus
    Push 3
    Retrieve
    Store
    Return

Label print
    Push 1
    Push 10
    Store
Label print_loop
    Push 1
    Retrieve
    Push 0
    Retrieve
    Push 10
    Infix Plus
    Infix Minus
    If Negative print_one
    End
Label print_one
    Push 1
    Retrieve
    Retrieve
    OutputNum
    Push 10
    OutputChar
    Push 1
    Push 1
    Retrieve
    Push 1
    Infix Plus
    Store
    Jump print_loop
