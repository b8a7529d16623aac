# A program whose last instruction is not End runs off its end: the
# past-the-end failure after its output.
#! stdout "Z"
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 90
OutputChar
Push 1
