# The factorial of 100, exactly: 158 decimal digits. Numbers have no size
# limit, so the product never overflows.
#
# Heap cell 0 holds the product, cell 1 the factor i.

Push 0
Push 1
Store                   # product = 1
Push 1
Push 1
Store                   # i = 1
Label loop
    Push 1
    Retrieve
    Push 101
    Infix Minus
    If Zero done        # stop when i = 101
    Push 0              # product = product * i
    Push 0
    Retrieve
    Push 1
    Retrieve
    Infix Times
    Store
    Push 1              # i = i + 1
    Push 1
    Retrieve
    Push 1
    Infix Plus
    Store
    Jump loop
Label done
    Push 0
    Retrieve
    OutputNum
    Push '\n'
    OutputChar
    End
