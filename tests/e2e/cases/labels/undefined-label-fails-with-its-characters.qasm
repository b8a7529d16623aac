# A Jump to a label that no Label defines fails with the label's characters
# between the parentheses: a space and a tab as themselves.
#! stdout "-"
#! stderr "\nFail: user error\nReason: Undefined label ( \t)\n\n"
#! status 1
Label "\t "
Label " "
Push 45
OutputChar
Jump " \t"
End
