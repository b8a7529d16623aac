# A file that ends inside a label literal fails for parseStr' when the next
# instruction is asked for.
#! stdout "B"
#! stderr "\nFail: Input:110: Non-exhaustive patterns in function parseStr'\n\n\n"
#! status 1
Push 66
OutputChar
raw L S S S T
