# Reads one line and writes it back reversed. The value stack is the buffer:
# the bytes are pushed as they are read, on top of a -1 that marks the
# bottom, and then popped and written.

Push -1
Label read
    Push 0
    ReadChar
    Push 0
    Retrieve            # the byte read
    Dup
    Push '\n'
    Infix Minus
    If Zero reverse     # the end of the line
    Jump read
Label reverse
    Discard             # the line feed
Label write
    Dup
    If Negative done    # the -1 at the bottom
    OutputChar
    Jump write
Label done
    Discard
    Push '\n'
    OutputChar
    End
