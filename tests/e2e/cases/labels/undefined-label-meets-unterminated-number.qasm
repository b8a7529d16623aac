# A search for an undefined label that walks past a Push whose literal runs
# to the end of the file fails for parseNum'.
#! stdout ""
#! stderr "\nFail: Input:104: Non-exhaustive patterns in function parseNum'\n\n\n"
#! status 1
Jump "\t\t\t"
End
raw S S T T
