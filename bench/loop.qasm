# loop: a counting loop on the value stack.
#
# The counter starts at N and is decremented until it is 0; each pass is the
# six instructions Label, Push, Infix Minus, Dup, If Zero, Jump. The final 0
# is printed.
#
# Size: N passes (bench/run replaces the number on the line tagged "=N").
# VM instructions executed: 6N + 3
#   1 (Push N) + 6 per pass - 1 (the last pass branches instead of jumping)
#   + 3 (Label E, OutputNum, End).
Push 100000000   # =N
Label L
Push 1
Infix Minus
Dup
If Zero E
Jump L
Label E
OutputNum
End
