# A loop over n from 30000 down to 0 (in "loop", a subroutine, whose
# frame takes it) keeps an accumulator and n in registers; on every third
# n it calls "sub", whose return point jumps back
# into the loop at "next", a block of the loop's frame entered from the
# return point's frame. "next" adds cell 0 to the accumulator; it holds
# cell 0 in a register, which the loop's other way into it reads. Mostly
# the subroutine adds n to cell 1; at n = 1500 it takes 1000 * 2^64 from
# the accumulator, from n = 2400 to 2100 cell 0 is large, and at n = 300 n and
# the accumulator change places, which ends the loop: the way back into
# the loop meets each of them (a large cell it holds, a large entry).
#! stdout "301 149993850 -15679732462653118844201\n"
#! stderr ""
#! status 0
Push 1
Push 0
Store
Push 0
Push 1
Store
Push 0
Push 30000
Call loop
Swap
OutputNum
Push 32
OutputChar
Push 1
Retrieve
OutputNum
Push 32
OutputChar
OutputNum
Push 10
OutputChar
End
Label loop
Label top
Dup
If Negative done
Dup
Push 3
Infix Modulo
If Zero call
Push 0
Retrieve
Discard
Label next
Swap
Push 0
Retrieve
Infix Plus
Swap
Push 1
Infix Minus
Jump top
Label call
Call sub
Jump next
Label done
Return
Label sub
Dup
Push 1500
Infix Minus
If Zero bigacc
Dup
Push 2400
Infix Minus
If Zero bigcell
Dup
Push 2100
Infix Minus
If Zero smallcell
Dup
Push 300
Infix Minus
Dup
Infix Times
Push 1
Swap
Infix Minus
If Negative common  # taken from the first call on: 1 - (n - 300)^2 < 0
Swap
Return
Label common
Dup
Push 1
Retrieve
Infix Plus
Push 1
Swap
Store
Return
Label bigacc
Swap
Push 18446744073709551616000
Infix Minus
Swap
Return
Label bigcell
Push 0
Push 9223372036854775808
Store
Return
Label smallcell
Push 0
Push 1
Store
Return
