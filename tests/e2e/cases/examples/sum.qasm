# The sum example prompts before each number and adds them up to the 0,
# in the number syntax of ReadNum.
#! program "../../../../examples/sum.qr"
#! stdin "3\n -5 \n0x10\n(0)\n0\n"
#! stdout "Enter numbers, one per line, 0 to finish.\n> > > > Sum: 14\n"
#! stderr ""
#! status 0
