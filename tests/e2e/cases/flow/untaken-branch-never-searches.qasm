# An If whose test does not hold, with a label that no Label defines,
# continues normally; an unreached Jump to it causes no failure either.
#! stdout "ok"
#! stderr ""
#! status 0
Push 3
If Zero "\t \t"
Push 5
If Negative "\t \t"
Push 111
OutputChar
Push 107
OutputChar
End
Jump "\t \t"
