# Failures met in compiled loops after many passes, each where the run loop
# would meet it. Here: a transfer to a label that no Label defines, taken
# at the 6000th pass of a loop that wrote a letter on every hundredth.
#! stdout "bcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghi"
#! stderr "\nFail: user error\nReason: Undefined label (\t\t\t)\n\n"
#! status 1
Push 0
Push 0
Store
Label top
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Push 0
Retrieve
Push 100
Infix Modulo
If Zero letter
Label back
Push 6000
Push 0
Retrieve
Infix Minus
If Zero "\t\t\t"
Jump top
Label letter
Push 0
Retrieve
Push 100
Infix Divide
Push 26
Infix Modulo
Push 97
Infix Plus
OutputChar
Jump back
