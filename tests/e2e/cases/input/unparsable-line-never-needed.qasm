# A ReadNum line that is not a number causes no failure if its value is
# never needed.
#! stdin "seventeen\n"
#! stdout "ok"
#! stderr ""
#! status 0
Push 0
ReadNum
Push 111
OutputChar
Push 107
OutputChar
End
