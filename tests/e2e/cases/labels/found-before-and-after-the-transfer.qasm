# A label is found wherever its Label stands, after the transferring
# instruction or before it.
#! stdout "AB"
#! stderr ""
#! status 0
Jump forward
Label back
Push 66
OutputChar
End
Label forward
Push 65
OutputChar
Jump back
