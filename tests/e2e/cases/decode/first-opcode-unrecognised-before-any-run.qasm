# A source whose first tokens are space, tab fails with "Unrecognised input"
# before any instruction runs, so the output that follows never happens.
#! stdout ""
#! stderr "\nFail: Unrecognised input\n"
#! status 1
raw S T
Push 65
OutputChar
End
