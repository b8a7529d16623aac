# A Jump to the empty label with no Label for it: "Undefined label ()".
#! stdout ""
#! stderr "\nFail: user error\nReason: Undefined label ()\n\n"
#! status 1
Label " "
Jump ""
End
