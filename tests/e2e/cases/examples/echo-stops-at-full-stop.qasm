# The echo example copies lines, a full stop inside or at the start of a
# line included, and stops at the line that is a full stop alone; the rest
# of the input is not read.
#! program "../../../../examples/echo.qr"
#! stdin "one\n.x\n..\nend. \n\n.\nnot copied\n"
#! stdout "one\n.x\n..\nend. \n\n"
#! stderr ""
#! status 0
