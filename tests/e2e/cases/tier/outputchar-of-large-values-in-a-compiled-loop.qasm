# OutputChar in a compiled loop, every thousandth pass, of the value below
# the loop's counter on the stack: six small codes write "x", then 2^62 + 65,
# not small, writes "A" (its low bits), and 2^62 + 1114112, whose low bits
# are one past the largest code, fails.
#! stdout "xxxxxxA"
#! stderr "\nFail: Prelude.chr: bad argument\n"
#! status 1
Push 4611686018428502016
Push 4611686018427387969
Push 120
Push 120
Push 120
Push 120
Push 120
Push 120
Push 0
Label top
Push 1
Infix Plus
Dup
Push 1000
Infix Modulo
If Zero write
Jump top
Label write
Swap
OutputChar
Jump top
