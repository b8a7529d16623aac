# A recursive search whose loop tests its counter at the top: the binary
# strings of length 12 with no two 1s side by side (377), and those of
# length 16 (2584). Each level tries b = 0 and 1, skipping a 1 after a 1;
# a Call is on one way of the loop's If, a Return on the other way of its
# test, and a block of just a Label follows an If that never branches.
#! stdout "377\n2584\n"
#! stderr ""
#! status 0
Push 3
Push 12
Store            # cell 3: the length
Call Count
Push 3
Push 16
Store
Call Count
End
Label Count
Push 2
Push 0
Store            # cell 2: the strings found
Push 0
Push 0
Store            # cell 0: the depth
Push 1
Push 0
Store            # cell 1: the last bit
Call S
Push 2
Retrieve
OutputNum
Push 10
OutputChar
Return
Label S
Push 0
Retrieve
Push 3
Retrieve
Infix Minus
If Zero Leaf
Push 0           # b
Label Try
Dup
Push 2
Infix Minus
If Zero Back
Dup
Push 1
Retrieve
Infix Plus
Push 2
Infix Minus
If Zero Next     # a 1 after a 1
Push 1
Retrieve         # b last
Swap
Dup
Push 1
Swap
Store            # cell 1 = b
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Call S
Push 0
Push 0
Retrieve
Push 1
Infix Minus
Store
Swap             # b last
Push 1
Swap
Store            # cell 1 = last again
Push 0
Retrieve
If Negative Never
Label Next
Push 1
Infix Plus
Jump Try
Label Back
Discard
Return
Label Leaf
Push 2
Push 2
Retrieve
Push 1
Infix Plus
Store
Return
Label Never
End
