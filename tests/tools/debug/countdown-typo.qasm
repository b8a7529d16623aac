# countdown-typo.qasm: the countdown of the README with a misspelt label:
# `If Zero dnoe` for `If Zero done`.
Push 3
Label loop
    Dup
    OutputNum
    Push ' '
    OutputChar
    Push 1
    Infix Minus
    Dup
    If Zero dnoe
    Jump loop
Label done
    Push '\n'
    OutputChar
    End
