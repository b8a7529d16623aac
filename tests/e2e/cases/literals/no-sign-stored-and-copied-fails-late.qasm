# A value without a sign can be copied, swapped and stored without failing;
# it fails only when an instruction needs it.
#! stdout "7"
#! stderr "\nFail: Prelude.last: empty list\n"
#! status 1
Push 0
raw S S L
Dup
Swap
Discard
Store
Push 7
OutputNum
Push 0
Retrieve
If Zero nowhere
End
