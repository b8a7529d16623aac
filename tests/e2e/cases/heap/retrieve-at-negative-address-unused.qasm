# A Retrieve at a negative address that is never needed causes no failure.
#! stdout ""
#! stderr ""
#! status 0
Push -1
Retrieve
Discard
End
