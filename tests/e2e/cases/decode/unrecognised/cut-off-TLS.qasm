# The tokens end inside the opcode T L S: "Unrecognised input" when the run
# reaches it, not the past-the-end failure.
#! stdout "!"
#! stderr "\nFail: Unrecognised input\n"
#! status 1
Push 33
OutputChar
raw T L S
