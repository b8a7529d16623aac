# Writes "Hello, world!" and a line feed.
Push 72
OutputChar
Push 101
OutputChar
Push 108
OutputChar
Push 108
OutputChar
Push 111
OutputChar
Push 44
OutputChar
Push 32
OutputChar
Push 119
OutputChar
Push 111
OutputChar
Push 114
OutputChar
Push 108
OutputChar
Push 100
OutputChar
Push 33
OutputChar
Push 10
OutputChar
End
