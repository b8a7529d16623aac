# Plus needs its left operand first: with two failing operands, the left
# one's failure is reported.
#! stdout ""
#! stderr "\nFail: Prelude.last: empty list\n"
#! status 1
raw S S L
Push 1
Push 0
Infix Divide
Infix Plus
OutputNum
End
