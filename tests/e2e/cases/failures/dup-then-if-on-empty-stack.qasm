# Dup followed by If Zero on an empty stack: the Dup is the instruction
# that cannot be performed, and the If is never reached.
#! stdout ">"
#! stderr "\nFail: user error\nReason: Can't do Dup\n\n"
#! status 1
Push 62
OutputChar
Dup
If Zero "\t"
End
