# A file that does not exist: the framed open failure names it as given on
# the command line; nothing on standard output; status 1.
#! args "no-such-program.qr"
#! stdout ""
#! stderr "\nFail: does not exist\nAction: openFile\n"
#! stderr "Reason: No such file or directory\nFile: no-such-program.qr\n\n"
#! status 1
End
