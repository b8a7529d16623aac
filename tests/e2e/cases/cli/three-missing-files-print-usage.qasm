# Three arguments print the usage text; no file is opened, so names that
# do not exist cause no failure.
#! args "no-such-1" "no-such-2" "no-such-3"
#! stdout "quorin 0.2 by the quorin developers\n"
#! stdout "-------------------------------\n"
#! stdout "Usage: quorin [file]\n"
#! stderr ""
#! status 0
End
