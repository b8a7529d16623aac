# heap: a counter and an accumulator in heap cells, and a growing array.
#
# Cell 0 holds i, cell 1 the accumulator. Each pass adds i to the
# accumulator, tests the new accumulator (If Negative, never taken, so its
# value is needed every pass), stores i into the array cell 2+i, increments i
# and leaves the loop when i reaches N. Then the accumulator, N(N-1)/2, is
# printed. Every pass performs 5 Retrieve and 3 Store.
#
# Size: N passes (line tagged "=N").
# VM instructions executed: 30N + 10
#   6 (setup) + 30 per pass - 1 (the last pass branches instead of jumping)
#   + 5 (Label E, Push, Retrieve, OutputNum, End).
Push 0
Push 0
Store            # i = 0
Push 1
Push 0
Store            # acc = 0
Label L
# acc = acc + i
Push 1
Push 1
Retrieve
Push 0
Retrieve
Infix Plus
Store
# the accumulator is needed: test it
Push 1
Retrieve
If Negative Bad
# cell 2+i = i
Push 0
Retrieve
Dup
Push 2
Infix Plus
Swap
Store
# i = i + 1
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
# loop while i - N is not 0
Push 0
Retrieve
Push 10000000    # =N
Infix Minus
If Zero E
Jump L
Label E
Push 1
Retrieve
OutputNum
End
Label Bad
End
