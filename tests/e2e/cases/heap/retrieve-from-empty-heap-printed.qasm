# A Retrieve at address 0 of the empty heap fails at the OutputNum that
# needs it, after the output before it.
#! stdout "A"
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 0
Retrieve
Push 65
OutputChar
OutputNum
End
