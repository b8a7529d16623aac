# A file with no space, tab or line feed is an empty program too: carriage
# return, vertical tab, form feed, no-break space and other bytes are comment.
#! stdout ""
#! stderr "\nFail: Prelude.(!!): index too large\n\n"
#! status 1
bytes "Comment,\r\x0B\x0C\xA0\xC2\xA0\x85\x00\xFF-only."
