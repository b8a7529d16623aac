# The sum example reports a line that is not a number when it first needs
# the value, after the prompt for the next line was written.
#! program "../../../../examples/sum.qr"
#! stdin "3\nthree\n"
#! stdout "Enter numbers, one per line, 0 to finish.\n> > "
#! stderr "\nFail: Prelude.read: no parse\n"
#! status 1
