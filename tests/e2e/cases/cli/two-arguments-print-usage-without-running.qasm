# Two arguments print the usage text even when the first names a valid
# program, which is not run: its output never appears.
#! args @program @program
#! stdout "quorin 0.2 by the quorin developers\n"
#! stdout "-------------------------------\n"
#! stdout "Usage: quorin [file]\n"
#! stderr ""
#! status 0
Push 88
OutputChar
End
