# Reads a number and two bytes, writes them back, squares the number twice.
Push 0
ReadNum
Push 1
ReadChar
Push 2
ReadChar
Push 0
Retrieve
Dup
Infix Times
Dup
Infix Times
OutputNum
Push 1
Retrieve
OutputChar
Push 2
Retrieve
OutputChar
End
