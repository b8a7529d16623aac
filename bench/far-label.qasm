# far-label: the loop of loop.qasm, with its Label behind 1000 instructions
# that are never executed.
#
# The program jumps over the filler first. The filler holds 250 other
# labels, so a transfer that walked the program from position 0 to find its
# Label would pass 1000 instructions and compare 250 labels on every pass; a
# machine that resolves each transfer once runs this as fast as loop.
#
# Size: N passes (line tagged "=N"). The block between "@repeat 250" and
# "@end" is written out 250 times by bench/run, with @i replaced by the copy's
# number (0 to 249).
# VM instructions executed: 6N + 4
#   2 (Push N, Jump L) + 6 per pass - 1 + 3 (Label E, OutputNum, End).
Push 100000000   # =N
Jump L
#@repeat 250
Label F@i
Push @i
Discard
Dup
#@end
Label L
Push 1
Infix Minus
Dup
If Zero E
Jump L
Label E
OutputNum
End
