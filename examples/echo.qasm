# Copies standard input to standard output, line by line, until a line that
# holds only a full stop, which is not copied. Reading past the end of the
# input is a fatal error in this language, so the full stop is how a
# well-behaved program knows where to stop (see echo-to-end.qasm for one
# that runs into the end of the input).
#
# Heap cell 0 receives each byte that ReadChar reads.

Label line_start
    Push 0
    ReadChar
    Push 0
    Retrieve            # c, the first byte of a line
    Dup
    Push '.'
    Infix Minus
    If Zero full_stop
Label copy              # c is on the stack: write it, and go on to the next byte
    Dup
    OutputChar
    Push '\n'
    Infix Minus
    If Zero line_start  # c was a line feed: a new line starts
    Push 0
    ReadChar
    Push 0
    Retrieve
    Jump copy
Label full_stop         # a line starts with '.': is that all it holds?
    Push 0
    ReadChar
    Push 0
    Retrieve            # '.' d
    Dup
    Push '\n'
    Infix Minus
    If Zero stop        # the line is "." alone
    Swap                # d '.'
    OutputChar          # write the full stop and go on with d
    Jump copy
Label stop
    End
