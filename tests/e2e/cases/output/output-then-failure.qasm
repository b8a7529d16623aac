# A program that writes "hi" and then fails: "hi" on standard output, the
# framed message on standard error.
#! stdout "hi"
#! stderr "\nFail: user error\nReason: Can't do Discard\n\n"
#! status 1
Push 104
OutputChar
Push 105
OutputChar
Discard
