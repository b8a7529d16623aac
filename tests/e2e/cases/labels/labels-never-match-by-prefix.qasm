# Label L and, further on, Label M that is L with one more character: a
# transfer to L goes to the first, to M to the second.
#! stdout "ML"
#! stderr ""
#! status 0
Jump "\t \t"
Label "\t "
Push 76
OutputChar
End
Label "\t \t"
Push 77
OutputChar
Jump "\t "
