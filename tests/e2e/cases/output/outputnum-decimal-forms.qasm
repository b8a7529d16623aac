# OutputNum writes bare decimal text: 0, -42 without parentheses, and all
# 31 digits of 2 to the power 100.
#! stdout "0|-42|1267650600228229401496703205376"
#! stderr ""
#! status 0
Push 0
OutputNum
Push 124
OutputChar
Push -42
OutputNum
Push 124
OutputChar
Push 1267650600228229401496703205376
OutputNum
End
