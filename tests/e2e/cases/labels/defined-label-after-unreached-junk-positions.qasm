# The search passes instructions of every kind, including Push literals,
# failing values and other labels, without computing them.
#! stdout "!"
#! stderr ""
#! status 0
Jump target
raw S S L
Push 1
Push 0
Infix Divide
Label other
If Zero missing
Call missing
Return
Label target
Push 33
OutputChar
End
