# Writes "Hello, world!" and a line feed.
Push 'H'
OutputChar
Push 'e'
OutputChar
Push 'l'
OutputChar
Push 'l'
OutputChar
Push 'o'
OutputChar
Push ','
OutputChar
Push ' '
OutputChar
Push 'w'
OutputChar
Push 'o'
OutputChar
Push 'r'
OutputChar
Push 'l'
OutputChar
Push 'd'
OutputChar
Push '!'
OutputChar
Push '\n'
OutputChar
End
