# Results whose bounds are known from the instructions that computed them
# (remainders and quotients by constants), near the edges of the small
# range, in a loop hot enough to be compiled: sums that stay small and sums
# that leave it (into large values, and back by a Minus), products by 9 of
# a quotient by 10 (never leaving it) and by 3 of a quotient by 2 (leaving
# it for most i), over i = -3000 .. 2999. Cell 0 holds i, cell 1 the total.
#! stdout "24944609943640286"
#! stderr ""
#! status 0
Push 0
Push -3000
Store
Push 1
Push 0
Store
Label top
Push 1
Push 1
Retrieve
# ((i mod 7) + (2^62 - 7) + (i mod 2)) / 4 - (2^60 - 2)
Push 0
Retrieve
Push 7
Infix Modulo
Push 4611686018427387897
Infix Plus
Push 0
Retrieve
Push 2
Infix Modulo
Infix Plus
Push 4
Infix Divide
Push 1152921504606846974
Infix Minus
Infix Plus
# (i mod 10000) * 9
Push 0
Retrieve
Push 10000
Infix Modulo
Push 9
Infix Times
Infix Plus
# ((i + 2^62 - 3001) / 10) * 9 / 1000000
Push 0
Retrieve
Push 4611686018427384903
Infix Plus
Push 10
Infix Divide
Push 9
Infix Times
Push 1000000
Infix Divide
Infix Plus
# ((i + 2^62 - 3001) / 2) * 3 / 1000000000
Push 0
Retrieve
Push 4611686018427384903
Infix Plus
Push 2
Infix Divide
Push 3
Infix Times
Push 1000000000
Infix Divide
Infix Plus
# (i / 1000) + (2^62 - 1) - (2^62 - 1)
Push 0
Retrieve
Push 1000
Infix Divide
Push 4611686018427387903
Infix Plus
Push 4611686018427387903
Infix Minus
Infix Plus
Store
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Push 0
Retrieve
Push 3000
Infix Minus
If Zero done
Jump top
Label done
Push 1
Retrieve
OutputNum
End
