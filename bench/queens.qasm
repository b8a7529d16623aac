# queens: the number of ways to place N queens on an N x N board, by
# recursive search over a board in heap cells.
#
# Cell 0 holds the row r being filled, cell 1 the column c being tried in
# it, cell 2 the count of solutions. The board is three arrays of flags
# (1 taken, 0 free): the column c in cell 16+c, the diagonal r+c in cell
# 48+r+c, the anti-diagonal r-c+N in cell 96+r-c+N. One Store at cell 160
# makes them all (the heap is dense and fills with 0).
#
# Q (the column of the row above on the stack, left as it was):
#   if r = N: count = count + 1
#   else for c = 0 .. N-1 (c on the stack):
#     if col[c] + diag[r+c] + anti[r-c+N] = 0:
#       take the three flags; r = r + 1; Q; r = r - 1; free them
#
# Size: N, at most 30 (lines tagged "=N", "=N+96").
# VM instructions executed: 10 + 6C + 8R + 9(C - R) + 37T + 61P
#   C the calls of Q (P + 1), R of them at r = N (the solutions), T the
#   columns tried (each free or not), P the queens placed; checked by
#   bench/run --count.
Push 160
Push 0
Store            # the flag arrays exist and hold 0
Push 0
Call Q
Discard
Push 2
Retrieve
OutputNum
End
Label Q
Push 0
Retrieve
Push 12          # =N
Infix Minus
If Zero Found
Push 0           # c
Label Try
Dup
Push 12          # =N
Infix Minus
If Zero Back
# cell 1 = c
Dup
Push 1
Swap
Store
# col[c] + diag[r+c] + anti[r-c+N]
Push 1
Retrieve
Push 16
Infix Plus
Retrieve
Push 0
Retrieve
Push 1
Retrieve
Infix Plus
Push 48
Infix Plus
Retrieve
Infix Plus
Push 0
Retrieve
Push 1
Retrieve
Infix Minus
Push 108         # =N+96
Infix Plus
Retrieve
Infix Plus
If Zero Place
Label Next
Push 1
Infix Plus
Jump Try
Label Place
# take the flags of (r, c)
Push 1
Retrieve
Push 16
Infix Plus
Push 1
Store
Push 0
Retrieve
Push 1
Retrieve
Infix Plus
Push 48
Infix Plus
Push 1
Store
Push 0
Retrieve
Push 1
Retrieve
Infix Minus
Push 108         # =N+96
Infix Plus
Push 1
Store
# the next row
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Call Q
Push 0
Push 0
Retrieve
Push 1
Infix Minus
Store
# free the flags of (r, c)
Dup
Push 16
Infix Plus
Push 0
Store
Dup
Push 0
Retrieve
Infix Plus
Push 48
Infix Plus
Push 0
Store
Dup
Push 108         # =N+96
Swap
Infix Minus
Push 0
Retrieve
Infix Plus
Push 0
Store
Jump Next
Label Back
Discard
Return
Label Found
Push 2
Push 2
Retrieve
Push 1
Infix Plus
Store
Return
