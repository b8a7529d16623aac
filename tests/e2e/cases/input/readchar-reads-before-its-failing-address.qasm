# The address is a division by zero. ReadChar reads its byte first, so with
# input the failure is the division (the next case shows the read).
#! stdin "a"
#! stdout ""
#! stderr "\nFail: divide by zero\n\n"
#! status 1
Push 1
Push 0
Infix Divide
ReadChar
End
