# If Negative branches on a negative value, also a large one, and not on a
# positive one; If Zero does not branch on a non-zero value.
#! stdout "abc"
#! stderr ""
#! status 0
Push -1267650600228229401496703205376
If Negative one
End
Label one
Push 97
OutputChar
Push 1
If Negative nowhere
Push 98
OutputChar
Push -1
If Zero nowhere
Push 99
OutputChar
End
