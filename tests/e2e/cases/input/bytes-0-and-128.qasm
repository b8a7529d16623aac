# The bytes 0 and 128 are characters like any other, read as themselves.
#! stdin "\x00\x80"
#! stdout "0 128 "
#! stderr ""
#! status 0
Push 0
ReadChar
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 0
ReadChar
Push 0
Retrieve
OutputNum
Push 32
OutputChar
End
