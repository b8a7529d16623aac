# bignum: N! by repeated Infix Times, then its remainder modulo 1000000007
# and its number of decimal digits, counted by repeated Infix Divide by 10.
#
# Cell 0 holds the factor k (N down to 1), the product stays on the value
# stack and is tested every pass (If Negative, never taken) so that each
# product is computed in its own pass. Cell 1 counts the divisions. Prints
# the remainder and the digit count on two lines; for N = 20000:
#   368774859
#   77338
#
# Size: N (line tagged "=N").
# VM instructions executed: 28 + 16N + 15D, D = number of digits of N!
#   4 setup, 16 per factor, 4 to leave the product loop, 10 for the remainder
#   and the digit counter, 15 per division, 3 to leave the division loop,
#   7 to print the count and end.
Push 0
Push 20000       # =N
Store            # k = N
Push 1           # the product
Label L
Push 0
Retrieve
If Zero Done
Push 0
Retrieve
Infix Times
Dup
If Negative Bad
Push 0
Push 0
Retrieve
Push 1
Infix Minus
Store            # k = k - 1
Jump L
Label Done
Dup
Push 1000000007
Infix Modulo
OutputNum
Push 10
OutputChar
Push 1
Push 0
Store            # digits = 0
Label D
Dup
If Zero DDone
Push 10
Infix Divide
Push 1
Push 1
Retrieve
Push 1
Infix Plus
Store            # digits = digits + 1
Push 1
Retrieve
If Negative Bad
Jump D
Label DDone
Push 1
Retrieve
OutputNum
Push 10
OutputChar
End
Label Bad
End
