# OutputChar of -1 fails with "Prelude.chr: bad argument" and writes
# nothing; the earlier output stays.
#! stdout "B"
#! stderr "\nFail: Prelude.chr: bad argument\n"
#! status 1
Push 66
OutputChar
Push -1
OutputChar
End
