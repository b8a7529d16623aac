# Push a; Retrieve; Push k; Store stores k at the address held in cell a,
# with the address small, large, and then negative (refused).
#! stdout "75"
#! stderr "\nFail: Store at a negative heap address\n"
#! status 1
Push 0
Push 3
Store
Push 1
Push 1180591620717411303424
Store
Push 2
Push -1
Store
# memory[memory[0]] = 7, that is memory[3] = 7
Push 0
Retrieve
Push 7
Store
Push 3
Retrieve
OutputNum
# memory[memory[1]] = 5, a sparse cell
Push 1
Retrieve
Push 5
Store
Push 1180591620717411303424
Retrieve
OutputNum
# memory[memory[2]] = 9: a negative address
Push 2
Retrieve
Push 9
Store
End
