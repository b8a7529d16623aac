# Transfers to labels defined early succeed in a program whose later part
# cannot be decoded: the search stops at the match.
#! stdout "AB"
#! stderr ""
#! status 0
Jump "\t"
Label " "
Push 66
OutputChar
End
Label "\t"
Push 65
OutputChar
Jump " "
raw S T
