# A compiled loop stores at addresses 6000, 5999, ... and reaches -1: the
# run loop reports the store at a negative address.
#! stdout ""
#! stderr "\nFail: Store at a negative heap address\n"
#! status 1
Push 6000
Label top
Dup
Dup
Store
Push 1
Infix Minus
Jump top
