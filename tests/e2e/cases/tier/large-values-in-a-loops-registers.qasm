# Sixty times over, 100 passes of (a, b) -> (b, a + b) from (0, 1), both
# kept on the value stack from pass to pass (they change places at the back
# edge): from about the 90th pass on they are large, and the run loop goes
# on with them. The last pair is printed, b first.
#! stdout "573147844013817084101\n354224848179261915075\n"
#! stderr ""
#! status 0
Push 2
Push 60
Store
Label outer
Push 0
Push 1
Push 0
Push 100
Store
Label loop
Dup
Push 1
Swap
Store            # cell 1 = b
Infix Plus       # a+b
Push 1
Retrieve         # a+b b
Swap             # b a+b
Push 0
Push 0
Retrieve
Push 1
Infix Minus
Store            # cell 0 counts the passes down
Push 0
Retrieve
If Zero done
Jump loop
Label done
Push 2
Push 2
Retrieve
Push 1
Infix Minus
Store
Push 2
Retrieve
If Zero last
Discard
Discard
Jump outer
Label last
OutputNum
Push 10
OutputChar
OutputNum
Push 10
OutputChar
End
