# fixed: a Mandelbrot set in fixed-point integers (scale 4096).
#
# Over an N x N grid of points c = (cx, cy), cx from -2 to 1 and cy from
# -1.5 to 1.5 (times 4096: cx = 12288 px / N - 8192, cy = 12288 py / N -
# 6144), iterates z = z*z + c from z = 0 in scaled integers:
#   x2 = x*x / 4096, y2 = y*y / 4096; stop when x2 + y2 > 16384 (|z| > 2)
#   or after 64 iterations; y = x*y / 2048 + cy, x = x2 - y2 + cx.
# Divisions are floor divisions (x*y may be negative). Prints the total
# number of iterations over the grid.
#
# Cells: 0 py, 1 px, 2 cx, 3 cy, 4 x, 5 y, 6 x2, 7 y2, 8 the total; the
# iteration count is on the value stack.
#
# Size: N (lines tagged "=N").
# VM instructions executed: 10 + 26N + 62N^2 + 54I + 4L
#   I the iterations performed over the grid, L the points that reach the
#   limit of 64; checked by bench/run --count.
Push 0
Push 0
Store            # py = 0
Push 8
Push 0
Store            # total = 0
Label Row
# cy = 12288 py / N - 6144
Push 3
Push 0
Retrieve
Push 12288
Infix Times
Push 600         # =N
Infix Divide
Push 6144
Infix Minus
Store
Push 1
Push 0
Store            # px = 0
Label Point
# cx = 12288 px / N - 8192
Push 2
Push 1
Retrieve
Push 12288
Infix Times
Push 600         # =N
Infix Divide
Push 8192
Infix Minus
Store
Push 4
Push 0
Store
Push 5
Push 0
Store
Push 0           # iterations
Label Iterate
# x2 = x*x / 4096, y2 = y*y / 4096
Push 6
Push 4
Retrieve
Dup
Infix Times
Push 4096
Infix Divide
Store
Push 7
Push 5
Retrieve
Dup
Infix Times
Push 4096
Infix Divide
Store
# out when 16384 - x2 - y2 < 0
Push 16384
Push 6
Retrieve
Infix Minus
Push 7
Retrieve
Infix Minus
If Negative Out
# or at the limit
Dup
Push 64
Infix Minus
If Zero Out
# y = x*y / 2048 + cy
Push 5
Push 4
Retrieve
Push 5
Retrieve
Infix Times
Push 2048
Infix Divide
Push 3
Retrieve
Infix Plus
Store
# x = x2 - y2 + cx
Push 4
Push 6
Retrieve
Push 7
Retrieve
Infix Minus
Push 2
Retrieve
Infix Plus
Store
Push 1
Infix Plus
Jump Iterate
Label Out
# total = total + iterations
Push 8
Retrieve
Infix Plus
Push 8
Swap
Store
# the next point of the row
Push 1
Push 1
Retrieve
Push 1
Infix Plus
Store
Push 1
Retrieve
Push 600         # =N
Infix Minus
If Zero RowDone
Jump Point
Label RowDone
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Push 0
Retrieve
Push 600         # =N
Infix Minus
If Zero Done
Jump Row
Label Done
Push 8
Retrieve
OutputNum
End
