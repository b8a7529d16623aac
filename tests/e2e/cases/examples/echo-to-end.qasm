# The echo-to-end example copies every byte and then fails at the end of
# the input with the end-of-file error.
#! program "../../../../examples/echo-to-end.qr"
#! stdin "ab\n\x01c"
#! stdout "ab\n\x01c"
#! stderr "\nFail: end of file\nAction: hGetChar\nHandle: {loc=<stdin>,type=readable,binary=False,buffering=block (1024)}\nFile: <stdin>\n\n"
#! status 1
