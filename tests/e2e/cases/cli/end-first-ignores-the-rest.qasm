# A program whose first instruction is End ends at once with status 0;
# what follows is never decoded, even an unrecognised opcode.
#! stdout ""
#! stderr ""
#! status 0
End
raw S T
raw T T T T
