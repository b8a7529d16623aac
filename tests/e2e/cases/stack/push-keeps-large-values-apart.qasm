# Values of all sizes keep their place on the stack: output order is the
# reverse of push order.
#! stdout "-1267650600228229401496703205376 4611686018427387904 -4611686018427387905 0"
#! stderr ""
#! status 0
Push 0
Push -4611686018427387905
Push 4611686018427387904
Push -1267650600228229401496703205376
OutputNum
Push 32
OutputChar
OutputNum
Push 32
OutputChar
OutputNum
Push 32
OutputChar
OutputNum
End
