# The hello example writes its greeting.
#! program "../../../../examples/hello.qr"
#! stdout "Hello, world!\n"
#! stderr ""
#! status 0
