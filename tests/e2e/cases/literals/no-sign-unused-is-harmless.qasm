# The number literal of a lone line feed has no sign; it decodes, and a run
# that never needs the pushed value ends normally.
#! stdout "ok"
#! stderr ""
#! status 0
raw S S L
Discard
Push 111
OutputChar
Push 107
OutputChar
End
