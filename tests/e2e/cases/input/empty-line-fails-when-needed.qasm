# An input of one line feed gives one empty line; ReadNum succeeds, and the
# empty line fails to convert only when the stored value is needed.
#! stdin "\n"
#! stdout ">"
#! stderr "\nFail: Prelude.read: no parse\n"
#! status 1
Push 0
ReadNum
Push 62
OutputChar
Push 0
Retrieve
OutputNum
End
