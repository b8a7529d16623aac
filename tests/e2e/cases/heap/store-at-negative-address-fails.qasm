# A store at a negative address ends the run with our own fatal error.
#! stdout "n"
#! stderr "\nFail: Store at a negative heap address\n"
#! status 1
Push 110
OutputChar
Push -1
Push 5
Store
End
