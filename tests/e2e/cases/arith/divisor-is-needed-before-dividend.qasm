# Divide needs its right operand first: with a divisor of 0 it fails with
# "divide by zero" and never needs the dividend, itself a failing value.
#! stdout ""
#! stderr "\nFail: divide by zero\n\n"
#! status 1
raw S S L
Push 0
Infix Divide
OutputNum
End
