# The interrupt signal stops an endless loop: the interpreter's name,
# ": interrupted" and a line feed on standard error, status 252; the
# output written before it stays. The interrupt comes half a second into
# the loop.
#! interrupt "." 500
#! stdout "."
#! stderr "quorin: interrupted\n"
#! status 252
Push 46
OutputChar
Label loop
Jump loop
