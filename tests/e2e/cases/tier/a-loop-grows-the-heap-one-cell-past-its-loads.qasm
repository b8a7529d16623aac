# a[c] = a[c - 1] + 3 for c from 1 to 6999, a[k] in cell 8 + k: each pass
# loads cell c + 7 and stores cell c + 8, one past the heap's end, which
# grows it. Compiled from the Push that starts c (every position is, when
# everything is compiled on first execution), the way into the loop finds
# the top of its loads and stores past the readable length, and the run
# loop runs it. Then a[c] += 1 over the cells now there, whose way in
# finds them all readable. The last cell is printed after each loop.
#! stdout "20997 20998"
#! stderr ""
#! status 0
Push 8
Push 0
Store
Push 1
Label grow
Dup
Push 7000
Infix Minus
If Zero grown
Dup
Push 8
Infix Plus
Dup
Push 1
Infix Minus
Retrieve
Push 3
Infix Plus
Store
Push 1
Infix Plus
Jump grow
Label grown
Discard
Push 7007
Retrieve
OutputNum
Push 32
OutputChar
Push 1
Label again
Dup
Push 7000
Infix Minus
If Zero done
Dup
Push 8
Infix Plus
Dup
Retrieve
Push 1
Infix Plus
Store
Push 1
Infix Plus
Jump again
Label done
Discard
Push 7007
Retrieve
OutputNum
End
