# divide: loops that divide by constants: Collatz steps and digit sums.
#
# For k = 1 .. N (k in cell 0), adds to a total (cell 1):
#   - the number of Collatz steps from k down to 1 (x in cell 2): x = x / 2
#     when x mod 2 = 0, else x = 3x + 1;
#   - the sum of the decimal digits of k*k, taken four digits at a time:
#     q = k*k (in cell 2); while q > 0: g = q mod 10000, q = q / 10000, and
#     the digits of g by g mod 10 and g / 10 (g on the stack).
# Then the total is printed. All values are positive, so floor and
# truncating division agree.
#
# Size: N (line tagged "=N+1").
# VM instructions executed: 10 + 35N + 25E + 26O + 20G + 15D
#   E the even and O the odd Collatz steps, G the groups of four digits
#   and D the digits taken off (the leading zeros of an inner group are not
#   digits: its loop stops at g = 0); checked by bench/run --count.
Push 0
Push 1
Store            # k = 1
Push 1
Push 0
Store            # total = 0
Label Next
# x = k
Push 2
Push 0
Retrieve
Store
Label Step
# done when x - 1 = 0
Push 2
Retrieve
Push 1
Infix Minus
If Zero Digits
# total = total + 1
Push 1
Push 1
Retrieve
Push 1
Infix Plus
Store
Push 2
Retrieve
Push 2
Infix Modulo
If Zero Even
# x = 3x + 1
Push 2
Push 2
Retrieve
Push 3
Infix Times
Push 1
Infix Plus
Store
Jump Step
Label Even
# x = x / 2
Push 2
Push 2
Retrieve
Push 2
Infix Divide
Store
Jump Step
Label Digits
# q = k * k
Push 2
Push 0
Retrieve
Dup
Infix Times
Store
Label Group
Push 2
Retrieve
If Zero Done
# g = q mod 10000 on the stack, q = q / 10000
Push 2
Retrieve
Push 10000
Infix Modulo
Push 2
Push 2
Retrieve
Push 10000
Infix Divide
Store
Label Digit
Dup
If Zero GroupDone
# total = total + g mod 10, g = g / 10
Dup
Push 10
Infix Modulo
Push 1
Retrieve
Infix Plus
Push 1
Swap
Store
Push 10
Infix Divide
Jump Digit
Label GroupDone
Discard
Jump Group
Label Done
# k = k + 1, until k = N + 1
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Push 0
Retrieve
Push 100001      # =N+1
Infix Minus
If Zero End
Jump Next
Label End
Push 1
Retrieve
OutputNum
End
