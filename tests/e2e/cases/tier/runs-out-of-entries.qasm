# 12000 values pushed in one compiled loop (12000 down to 1; the final 0 is
# dropped at "filled"), then dropped two at a time in another: once they are
# all gone, the next Discard cannot be done.
#! stdout ""
#! stderr "\nFail: user error\nReason: Can't do Discard\n\n"
#! status 1
Push 12000
Label fill
Dup
Swap
Push 1
Infix Minus
Dup
If Zero filled
Jump fill
Label filled
Discard
Label drop
Discard
Discard
Jump drop
