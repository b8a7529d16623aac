# Under a memory cap of 64 MiB, a program that pushes without end ends with
# quorin's out-of-memory failure, after what it wrote.
#! env "QUORIN_WASM_MEMORY=64"
#! stdout "go"
#! stderr "\nFail: Out of memory: a stack, the heap or a number outgrew the memory available\n"
#! status 1
print "go"
Label l
    Push 1
    Jump l
