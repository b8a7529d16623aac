# A program that performs End before its undecodable tail ends normally.
#! stdout "ok"
#! stderr ""
#! status 0
Push 111
OutputChar
Push 107
OutputChar
End
raw T C C
