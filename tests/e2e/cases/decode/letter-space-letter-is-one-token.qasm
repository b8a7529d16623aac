# A text of a letter, a space and a letter is the single token space: an
# opcode cut off by the end of the tokens, so "Unrecognised input".
#! stdout ""
#! stderr "\nFail: Unrecognised input\n"
#! status 1
bytes "a b"
