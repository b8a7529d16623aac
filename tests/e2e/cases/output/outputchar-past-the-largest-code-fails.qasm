# OutputChar of 1114112, one past the largest code, fails.
#! stdout ""
#! stderr "\nFail: Prelude.chr: bad argument\n"
#! status 1
Push 1114112
OutputChar
End
