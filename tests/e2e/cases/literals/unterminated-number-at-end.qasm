# A file that ends with a Push and the literal tokens S T, without a
# terminator, runs up to that Push; asking for the next instruction fails
# for parseNum'.
#! stdout "A"
#! stderr "\nFail: Input:104: Non-exhaustive patterns in function parseNum'\n\n\n"
#! status 1
Push 65
OutputChar
raw S S S T
