# A loop over n from 20000 down (in "loop", a subroutine, whose frame takes
# it) calls "sub" on every third n, whose return
# point jumps back into the loop at "next" (a block of the loop's frame
# entered from the return point's frame, which needs two entries). At
# n = 300 the subroutine drops both entries: the way back into the loop
# finds too few, and the run loop's Swap fails there, after the "!" that
# the subroutine writes then.
#! stdout "!"
#! stderr "\nFail: user error\nReason: Can't do Swap\n\n"
#! status 1
Push 0
Push 0
Store
Push 0
Push 20000
Call loop
End
Label loop
Label top
Dup
If Negative done
Dup
Push 3
Infix Modulo
If Zero call
Label next
Swap
Push 1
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
Push 300
Infix Minus
Dup
Infix Times
Push 1
Swap
Infix Minus
If Negative common  # taken from the first call on: 1 - (n - 300)^2 < 0
Push 33
OutputChar
Discard
Discard
Return
Label common
Dup
Push 0
Retrieve
Infix Plus
Push 0
Swap
Store
Return
