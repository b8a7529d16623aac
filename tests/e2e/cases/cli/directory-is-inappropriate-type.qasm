# A name that opens but denotes a directory fails with class inappropriate
# type and the reason "is a directory".
#! args "."
#! stdout ""
#! stderr "\nFail: inappropriate type\nAction: openFile\n"
#! stderr "Reason: is a directory\nFile: .\n\n"
#! status 1
End
