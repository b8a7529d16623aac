# ReadChar stores the byte's code at the popped address; bytes of 128 and
# above and line feeds are ordinary bytes.
#! stdin "\xFF\n"
#! stdout "0 255 10"
#! stderr ""
#! status 0
Push 2
ReadChar
Push 3
ReadChar
Push 0
Retrieve
OutputNum
Push 32
OutputChar
Push 2
Retrieve
OutputNum
Push 32
OutputChar
Push 3
Retrieve
OutputNum
End
