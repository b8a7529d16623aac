# 2^32 + 1114112 reduces to 1114112 and fails too.
#! stdout ""
#! stderr "\nFail: Prelude.chr: bad argument\n"
#! status 1
Push 4296081408
OutputChar
End
