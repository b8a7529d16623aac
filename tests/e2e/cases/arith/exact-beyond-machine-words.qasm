# Arithmetic is exact for any size: results across 62, 63 and 64 bits and
# floor division of 2 to the power 100 by 3 and by -7.
#! stdout "340282366920938463463374607431768211456 4611686018427387904 9223372036854775808 -4611686018427387905 9223372037000250000 -422550200076076467165567735126 2 -181092942889747057356671886483 -5 "
#! stderr ""
#! status 0
Push 18446744073709551616
Push 18446744073709551616
Infix Times
OutputNum
Push 32
OutputChar
Push 4611686018427387903
Push 1
Infix Plus
OutputNum
Push 32
OutputChar
Push 9223372036854775807
Push 1
Infix Plus
OutputNum
Push 32
OutputChar
Push -4611686018427387904
Push 1
Infix Minus
OutputNum
Push 32
OutputChar
Push 3037000500
Push 3037000500
Infix Times
OutputNum
Push 32
OutputChar
Push -1267650600228229401496703205376
Push 3
Infix Divide
OutputNum
Push 32
OutputChar
Push -1267650600228229401496703205376
Push 3
Infix Modulo
OutputNum
Push 32
OutputChar
Push 1267650600228229401496703205376
Push -7
Infix Divide
OutputNum
Push 32
OutputChar
Push 1267650600228229401496703205376
Push -7
Infix Modulo
OutputNum
Push 32
OutputChar
End
