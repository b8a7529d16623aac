# Copies standard input to standard output byte by byte, for ever. When the
# input is used up, the next ReadChar ends the run with the fatal error
# "end of file" (exit status 1) after all the input has been copied.

Label loop
    Push 0
    ReadChar
    Push 0
    Retrieve
    OutputChar
    Jump loop
