# The valid instructions run, with their output, before the undecodable
# position is reached and reported.
#! stdout "Hi"
#! stderr "\nFail: Unrecognised input\n"
#! status 1
Push 72
OutputChar
Push 105
OutputChar
raw T C C
End
