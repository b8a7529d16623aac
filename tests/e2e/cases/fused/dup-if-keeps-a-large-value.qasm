# Dup; If Zero and Dup; If Negative on 2^70 leave it on the stack.
#! stdout "1180591620717411303424"
#! stderr ""
#! status 0
Push 1180591620717411303424
Dup
If Zero Z
Dup
If Negative Z
OutputNum
End
Label Z
End
