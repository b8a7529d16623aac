# Counters on the value stack whose steps take them out of the small range
# part way through a loop: a + 9 (Plus of a Push) from 2^62 - 100, b - 7
# (Minus of a Push) from -2^62 + 50, each for 20 passes; then c from 2^40
# becomes floor((c + c + c) / 2) for 60 passes, past the small range too.
# Each step first leaves the small range in the register of the counter it
# changes; the run goes on with the exact large values.
#! stdout "4611686018427387984\n-4611686018427387994\n40427358889785960684880\n"
#! stderr ""
#! status 0
Push 4611686018427387804
Push 20
Label A
Dup
If Zero AD
Swap
Push 9
Infix Plus
Swap
Push 1
Infix Minus
Jump A
Label AD
Discard
OutputNum
Push 10
OutputChar
Push -4611686018427387854
Push 20
Label B
Dup
If Zero BD
Swap
Push 7
Infix Minus
Swap
Push 1
Infix Minus
Jump B
Label BD
Discard
OutputNum
Push 10
OutputChar
Push 1099511627776
Push 60
Label C
Dup
If Zero CD
Swap
Dup
Dup
Infix Plus
Infix Plus
Push 2
Infix Divide
Swap
Push 1
Infix Minus
Jump C
Label CD
Discard
OutputNum
Push 10
OutputChar
End
