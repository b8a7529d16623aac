# A literal of sign S and seventy 1 digits is 2 to the power 70, minus 1,
# exactly; with sign T it is the negation of that.
#! stdout "1180591620717411303423 -1180591620717411303423"
#! stderr ""
#! status 0
raw S S  S T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T L
OutputNum
Push 32
OutputChar
raw S S  T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T T L
OutputNum
End
