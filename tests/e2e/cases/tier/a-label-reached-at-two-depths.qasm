# n counts down from 20000; on an odd n a copy of it is left below, so the
# loop's label "even" is reached with the stack one entry deeper or not.
# Then the copies are summed down to the -1 at the bottom: 1 + 3 + ... +
# 19999.
#! stdout "100000000"
#! stderr ""
#! status 0
Push -1
Push 20000
Label loop
Dup
Push 2
Infix Modulo
If Zero even
Dup
Label even
Push 1
Infix Minus
Dup
If Zero sum
Jump loop
Label sum
Swap
Dup
If Negative end
Infix Plus
Jump sum
Label end
Discard
OutputNum
End
