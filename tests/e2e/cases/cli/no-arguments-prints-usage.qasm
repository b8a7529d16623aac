# With no argument the banner, the rule and the usage line go to standard
# output (a pipe here, so they are written out at the normal end); status 0.
#! args
#! stdout "quorin 0.2 by the quorin developers\n"
#! stdout "-------------------------------\n"
#! stdout "Usage: quorin [file]\n"
#! stderr ""
#! status 0
End
