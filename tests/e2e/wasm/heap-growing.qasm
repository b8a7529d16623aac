# Under a memory cap of 64 MiB, stores at 0, 1, 2, ... without end: the
# heap's flat array outgrows the memory.
#! env "QUORIN_WASM_MEMORY=64"
#! stdout ""
#! stderr "\nFail: Out of memory: a stack, the heap or a number outgrew the memory available\n"
#! status 1
Push 0
Label l
    Dup
    Dup
    Store
    Push 1
    Infix Plus
    Jump l
