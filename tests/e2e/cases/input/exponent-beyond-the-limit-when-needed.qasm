# An exponent above 10000000 is refused when the value is needed.
#! stdin "1e10000001\n"
#! stdout ""
#! stderr "\nFail: Prelude.read: number too large (an exponent above 10000000)\n"
#! status 1
Push 0
ReadNum
Push 0
Retrieve
OutputNum
Push 32
OutputChar
End
