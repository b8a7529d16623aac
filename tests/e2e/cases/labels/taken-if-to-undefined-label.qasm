# An If whose test holds searches its label: undefined, it fails.
#! stdout ""
#! stderr "\nFail: user error\nReason: Undefined label (\t)\n\n"
#! status 1
Push -3
If Negative "\t"
End
