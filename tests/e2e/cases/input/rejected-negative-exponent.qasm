# The ReadNum line 100e-2 is not a number: the failure comes when the
# stored value is needed, after the output before it.
#! stdin "100e-2\n"
#! stdout ">"
#! stderr "\nFail: Prelude.read: no parse\n"
#! status 1
Push 0
ReadNum
Push 62
OutputChar
Push 0
Retrieve
OutputNum
End
