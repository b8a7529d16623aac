# Minus needs its left operand first: the left one's division by zero is
# reported, not the right one's missing sign.
#! stdout ""
#! stderr "\nFail: divide by zero\n\n"
#! status 1
Push 1
Push 0
Infix Divide
raw S S L
Infix Minus
OutputNum
End
