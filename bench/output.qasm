# output: N OutputChar instructions, each followed by the machine's flush of
# standard output (one write to the operating system per character).
#
# Writes N letters "a" and nothing else. Run twice by bench/run: standard
# output on /dev/null, and on a pipe drained by the measuring runner.
#
# Size: N characters (line tagged "=N").
# VM instructions executed: 8N + 2
#   1 (Push N) + 8 per pass - 1 (the last pass branches instead of jumping)
#   + 2 (Label E, End).
Push 1000000     # =N
Label L
Push 97
OutputChar
Push 1
Infix Minus
Dup
If Zero E
Jump L
Label E
End
