# Without the full-stop line the echo example reads past the end of the
# input, after copying all of it.
#! program "../../../../examples/echo.qr"
#! stdin "abc\n"
#! stdout "abc\n"
#! stderr "\nFail: end of file\nAction: hGetChar\nHandle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\nFile: <stdin>\n\n"
#! status 1
