# The tokens S S S T L (a Push of 1) then S T: the Push runs, and
# "Unrecognised input" is raised when the run asks for position 1.
#! stdout ""
#! stderr "\nFail: Unrecognised input\n"
#! status 1
raw S S S T L
raw S T
