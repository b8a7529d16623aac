# sort: insertion sort of a pseudo-random array in heap cells.
#
# Cell 0 holds the generator's state x, cell 2 the value v being inserted;
# element k of the array is cell 8+k. The array is filled from the
# multiplicative generator x = x * 16807 mod (2^31 - 1), starting at
# x = 12345, element k taking x / 65536 of the k+1-th state (0 to 32767).
# Then, for i = 1 .. N-1, v = a[i] is inserted into the sorted a[0 .. i-1]:
# while j >= 0 and a[j] > v, a[j+1] = a[j] and j = j - 1; then a[j+1] = v.
# i and j are on the value stack. Finally the weighted sum of
# (k+1) * a[k] over the sorted array is printed.
#
# Size: N elements (lines tagged "=N").
# VM instructions executed: 79N - 15 + 26S - 9E
#   S the elements shifted (the inversions of the array), E the insertions
#   that stop at j = -1 (a new strict minimum); checked by bench/run --count.
Push 0
Push 12345
Store            # x = 12345
Push 0           # k
Label Gen
# x = x * 16807 mod (2^31 - 1)
Push 0
Push 0
Retrieve
Push 16807
Infix Times
Push 2147483647
Infix Modulo
Store
# a[k] = x / 65536
Dup
Push 8
Infix Plus
Push 0
Retrieve
Push 65536
Infix Divide
Store
# k = k + 1, until k = N
Push 1
Infix Plus
Dup
Push 10000       # =N
Infix Minus
If Zero Sort
Jump Gen
Label Sort
Discard
Push 1           # i
Label Outer
Dup
Push 10000       # =N
Infix Minus
If Zero Sorted
# v = a[i]
Dup
Push 2
Swap
Push 8
Infix Plus
Retrieve
Store
# j = i - 1
Dup
Push 1
Infix Minus
Label Inner
# stop at j < 0
Dup
If Negative Place
# shift while v - a[j] < 0
Dup
Push 8
Infix Plus
Retrieve
Push 2
Retrieve
Swap
Infix Minus
If Negative Shift
Label Place
# a[j+1] = v, i = i + 1
Push 9
Infix Plus
Push 2
Retrieve
Store
Push 1
Infix Plus
Jump Outer
Label Shift
# a[j+1] = a[j], j = j - 1
Dup
Dup
Push 8
Infix Plus
Retrieve
Swap
Push 9
Infix Plus
Swap
Store
Push 1
Infix Minus
Jump Inner
Label Sorted
# sum of (k+1) * a[k], k from N-1 down to 0; i = N is on the stack
Push 0           # sum
Swap             # sum k+1
Label Sum
Dup
If Zero Done
Dup
Dup
Push 7
Infix Plus
Retrieve
Infix Times      # sum k+1 (k+1)*a[k]
Swap             # sum (k+1)*a[k] k+1
Push 2
Swap
Store            # cell 2 = k+1
Infix Plus       # sum'
Push 2
Retrieve
Push 1
Infix Minus      # sum' k
Jump Sum
Label Done
Discard
OutputNum
End
