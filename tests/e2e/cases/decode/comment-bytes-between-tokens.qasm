# Letters, carriage returns, vertical tabs, form feeds, NUL and bytes of 128
# and above are comment wherever they stand, even inside a literal.
#! stdout "H"
#! stderr ""
#! status 0
bytes "push:"
raw S
bytes "\r\x0B\x0C"
raw S S
bytes "\xC3\xA9\x00"
raw T S S T S S S
bytes "\xFF\xA0\x85"
raw L
bytes "out"
raw T L S S
bytes "end"
raw L L L
