# OutputChar in a loop that runs long enough to be compiled, every
# thousandth pass, each time followed by OutputNum of the pass's thousand:
# the codes come from cells 1 to 13 and are written as their low byte (65
# "A", 322 "B", the largest code 1114111 as 255, 0, a line feed, 67 "C"),
# the same before and after the loop is compiled; the thirteenth, -1,
# fails after all of it.
#! stdout "A1B2\xFF3\x004\n5C6A7B8\xFF9\x0010\n11C12"
#! stderr "\nFail: Prelude.chr: bad argument\n"
#! status 1
Push 1
Push 65
Store
Push 2
Push 322
Store
Push 3
Push 1114111
Store
Push 4
Push 0
Store
Push 5
Push 10
Store
Push 6
Push 67
Store
Push 7
Push 65
Store
Push 8
Push 322
Store
Push 9
Push 1114111
Store
Push 10
Push 0
Store
Push 11
Push 10
Store
Push 12
Push 67
Store
Push 13
Push -1
Store
Label top
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Push 0
Retrieve
Push 1000
Infix Modulo
If Zero write
Jump top
Label write
Push 0
Retrieve
Push 1000
Infix Divide
Dup
Retrieve
OutputChar
OutputNum
Jump top
