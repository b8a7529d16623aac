# The ReadNum line (17 is not a number: the failure comes when the
# stored value is needed, after the output before it.
#! stdin "(17\n"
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
