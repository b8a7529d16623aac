# A search for an undefined label that reaches a Label literal cut off by
# the end of the file fails for parseStr'.
#! stdout ""
#! stderr "\nFail: Input:110: Non-exhaustive patterns in function parseStr'\n\n\n"
#! status 1
Jump "\t\t\t"
End
raw L S S T T
