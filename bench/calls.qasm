# calls: recursive Fibonacci with Call and Return.
#
# Fib takes n on the value stack and leaves fib(n) in its place:
#   fib(n) = n                      when n < 2
#   fib(n) = fib(n-1) + fib(n-2)    otherwise
# Each sum is tested (If Negative, never taken), so that it is computed in the
# call that makes it. fib(35) = 9227465 is printed.
#
# Size: N, the argument (line tagged "=N").
# VM instructions executed: 24 F(N+1) - 13, with F(1) = F(2) = 1
#   fib(N) makes F(N+1) calls that end in the base case (7 instructions each)
#   and F(N+1) - 1 that recurse (17 each); the main part is 4.
Push 35          # =N
Call Fib
OutputNum
End
Label Fib
Dup
Push 2
Infix Minus
If Negative Base
Dup
Push 1
Infix Minus
Call Fib
Swap
Push 2
Infix Minus
Call Fib
Infix Plus
Dup
If Negative Bad
Return
Label Base
Return
Label Bad
End
