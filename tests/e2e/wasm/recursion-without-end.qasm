# Under a memory cap of 64 MiB, recursion without end: calls in progress
# outgrow the memory, and the run ends with quorin's out-of-memory failure.
#! env "QUORIN_WASM_MEMORY=64"
#! stdout ""
#! stderr "\nFail: Out of memory: a stack, the heap or a number outgrew the memory available\n"
#! status 1
Label l
    Call l
