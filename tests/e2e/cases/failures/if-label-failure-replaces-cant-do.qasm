# An If on an empty stack whose label literal is cut off by the end of the
# file: building "Can't do" needs the label, so its failure is reported.
#! stdout ""
#! stderr "\nFail: Input:110: Non-exhaustive patterns in function parseStr'\n\n\n"
#! status 1
raw L T S  S T
