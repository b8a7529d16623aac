# A label literal S T L is the string tab, space, which the undefined-label
# message shows as it is: tab before space.
#! stdout ""
#! stderr "\nFail: user error\nReason: Undefined label (\t )\n\n"
#! status 1
raw L S L  S T L
