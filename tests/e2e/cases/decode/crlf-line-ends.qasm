# A text with carriage-return/line-feed line ends gives one line feed token
# per line end; the carriage returns are ignored.
#! stdout "1"
#! stderr ""
#! status 0
bytes "   \t\r\n"
bytes "\t\r\n \t"
bytes "\r\n\r\n\r\n"
