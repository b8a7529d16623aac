# x = 2^(2^25), built by squaring, is left pending; x - x is needed by the
# If and computed then: it is 0. x + 1 modulo 2^64 + 1 is needed too.
#! stdout "zero 2"
#! stderr ""
#! status 0
Push 2
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Dup
Infix Minus
If Zero Z
End
Label Z
Push 122
OutputChar
Push 101
OutputChar
Push 114
OutputChar
Push 111
OutputChar
Push 32
OutputChar
Push 1
Infix Plus
Push 18446744073709551617
Infix Modulo
OutputNum
End
