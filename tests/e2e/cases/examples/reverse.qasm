# The reverse example writes the first line backwards and reads no more.
#! program "../../../../examples/reverse.qr"
#! stdin "hello, world\nsecond line\n"
#! stdout "dlrow ,olleh\n"
#! stderr ""
#! status 0
