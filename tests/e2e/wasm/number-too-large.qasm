# Under a memory cap of 64 MiB, 3 squared 40 times is left pending, and
# needed by OutputNum: GMP's allocation fails, and the run ends with
# quorin's out-of-memory failure.
#! env "QUORIN_WASM_MEMORY=64"
#! stdout ""
#! stderr "\nFail: Out of memory: a stack, the heap or a number outgrew the memory available\n"
#! status 1
Push 3
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Dup
Infix Times
Push 7
Infix Modulo
OutputNum
End
