# A path through a directory that does not exist fails to open the same way
# and is reported exactly as written.
#! args "absent/dir/prog.qr"
#! stdout ""
#! stderr "\nFail: does not exist\nAction: openFile\n"
#! stderr "Reason: No such file or directory\nFile: absent/dir/prog.qr\n\n"
#! status 1
End
