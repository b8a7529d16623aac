# Line feed, line feed, line feed is End at position 0; the malformed tokens
# after it are never examined.
#! stdout ""
#! stderr ""
#! status 0
raw L L L
raw T T T S S T L
