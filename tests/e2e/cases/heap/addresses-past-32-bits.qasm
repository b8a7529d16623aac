# Heap addresses around 2^32, the edge of the inline range and 2^64,
# stored with one form of the address (a literal, or a difference of
# large numbers that comes back into the inline range) and read with
# the other; cells below the highest read 0, one above it fails.
#! stdout "100 101 102 103 104 105 200 201 202 203 204 205 0 0 0 0 "
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
Push 4294967297
Push 100
Store
Push 4611686018427387903
Push 101
Store
Push 4611686018427387904
Push 102
Store
Push 9223372036854775813
Push 103
Store
Push 18446744073709551615
Push 104
Store
Push 18446744073709551616
Push 105
Store
Push 1237940039285380279194091521
Push 1237940039285380274899124224
Infix Minus
Retrieve
OutputNum
Push ' '
OutputChar
Push 1237940043897066293326512127
Push 1237940039285380274899124224
Infix Minus
Retrieve
OutputNum
Push ' '
OutputChar
Push 1237940043897066293326512128
Push 1237940039285380274899124224
Infix Minus
Retrieve
OutputNum
Push ' '
OutputChar
Push 1237940048508752311753900037
Push 1237940039285380274899124224
Infix Minus
Retrieve
OutputNum
Push ' '
OutputChar
Push 1237940057732124348608675839
Push 1237940039285380274899124224
Infix Minus
Retrieve
OutputNum
Push ' '
OutputChar
Push 1237940057732124348608675840
Push 1237940039285380274899124224
Infix Minus
Retrieve
OutputNum
Push ' '
OutputChar
Push 1237940039285380279194091521
Push 1237940039285380274899124224
Infix Minus
Push 200
Store
Push 1237940043897066293326512127
Push 1237940039285380274899124224
Infix Minus
Push 201
Store
Push 1237940043897066293326512128
Push 1237940039285380274899124224
Infix Minus
Push 202
Store
Push 1237940048508752311753900037
Push 1237940039285380274899124224
Infix Minus
Push 203
Store
Push 1237940057732124348608675839
Push 1237940039285380274899124224
Infix Minus
Push 204
Store
Push 1237940057732124348608675840
Push 1237940039285380274899124224
Infix Minus
Push 205
Store
Push 4294967297
Retrieve
OutputNum
Push ' '
OutputChar
Push 4611686018427387903
Retrieve
OutputNum
Push ' '
OutputChar
Push 4611686018427387904
Retrieve
OutputNum
Push ' '
OutputChar
Push 9223372036854775813
Retrieve
OutputNum
Push ' '
OutputChar
Push 18446744073709551615
Retrieve
OutputNum
Push ' '
OutputChar
Push 18446744073709551616
Retrieve
OutputNum
Push ' '
OutputChar
Push 4294967296
Retrieve
OutputNum
Push ' '
OutputChar
Push 4294967298
Retrieve
OutputNum
Push ' '
OutputChar
Push 9223372036854775808
Retrieve
OutputNum
Push ' '
OutputChar
Push 18446744073709551614
Retrieve
OutputNum
Push ' '
OutputChar
Push 18446744073709551617
Retrieve
OutputNum
End
