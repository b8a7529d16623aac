# OutputChar writes one byte, the code modulo 256: 65 "A", 255, 321 "A",
# 1114111 (the largest code) 255, 0, 10; 2^32 + 65 and -2^32 + 65 reduce
# to 65 first.
#! stdout "A\xFFA\xFF\x00\nAA"
#! stderr ""
#! status 0
Push 65
OutputChar
Push 255
OutputChar
Push 321
OutputChar
Push 1114111
OutputChar
Push 0
OutputChar
Push 10
OutputChar
Push 4294967361
OutputChar
Push -4294967231
OutputChar
End
