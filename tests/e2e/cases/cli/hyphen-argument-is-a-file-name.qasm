# A single argument that begins with a hyphen is a file name, not an option.
#! args "--help"
#! stdout ""
#! stderr "\nFail: does not exist\nAction: openFile\n"
#! stderr "Reason: No such file or directory\nFile: --help\n\n"
#! status 1
End
