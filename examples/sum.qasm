# Asks for numbers, one per line, until a 0, and prints their sum. The
# prompts are written before each read, and output is flushed after every
# output instruction, so they appear at a terminal before quorin waits.
# A line that is not a number ends the run with "Prelude.read: no parse".
#
# The running sum stays on the value stack; heap cell 0 receives each number.

Push 0                  # the end of the string
Push '\n'
Push '.'
Push 'h'
Push 's'
Push 'i'
Push 'n'
Push 'i'
Push 'f'
Push ' '
Push 'o'
Push 't'
Push ' '
Push '0'
Push ' '
Push ','
Push 'e'
Push 'n'
Push 'i'
Push 'l'
Push ' '
Push 'r'
Push 'e'
Push 'p'
Push ' '
Push 'e'
Push 'n'
Push 'o'
Push ' '
Push ','
Push 's'
Push 'r'
Push 'e'
Push 'b'
Push 'm'
Push 'u'
Push 'n'
Push ' '
Push 'r'
Push 'e'
Push 't'
Push 'n'
Push 'E'
Call print              # "Enter numbers, one per line, 0 to finish.\n"

Push 0                  # the sum
Label next
    Push 0
    Push ' '
    Push '>'
    Call print          # the prompt "> "
    Push 0
    ReadNum             # cell 0 = the number on the next line
    Push 0
    Retrieve
    If Zero finish
    Push 0
    Retrieve
    Infix Plus          # sum = sum + number
    Jump next
Label finish
    Push 0
    Push ' '
    Push ':'
    Push 'm'
    Push 'u'
    Push 'S'
    Call print          # "Sum: "
    OutputNum
    Push '\n'
    OutputChar
    End

# Writes the bytes on the stack, top first, down to a 0, which it removes.
Label print
    Dup
    If Zero print_end
    OutputChar
    Jump print
Label print_end
    Discard
    Return
