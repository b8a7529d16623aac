# Expands a workload program for one size before it is assembled.
#
#   awk -v N=SIZE -f expand.awk PROGRAM.qasm
#
# - A line whose comment is "=N", "=N+K" or "=N-K" has the first number on it
#   replaced by that value (the number written there is the default size).
# - The lines between "#@repeat COUNT" and "#@end" are written COUNT times,
#   with every "@i" replaced by the copy's number, from 0.
function value(expr,    k) {
  if (expr == "N") return N
  if (match(expr, /^N[+-][0-9]+$/)) {
    k = substr(expr, 3) + 0
    return substr(expr, 2, 1) == "+" ? N + k : N - k
  }
  print "expand.awk: bad size expression " expr > "/dev/stderr"
  exit 2
}
function emit(line,    tag) {
  if (match(line, /#[ \t]*=N([+-][0-9]+)?[ \t]*$/)) {
    tag = substr(line, RSTART, RLENGTH)
    sub(/^#[ \t]*=/, "", tag)
    sub(/[ \t]*$/, "", tag)
    sub(/-?[0-9]+/, sprintf("%.0f", value(tag)), line)
  }
  print line
}
/^#@repeat[ \t]+[0-9]+/ { repeating = 1; times = $2 + 0; nblock = 0; next }
/^#@end/ {
  for (c = 0; c < times; ++c)
    for (j = 1; j <= nblock; ++j) { l = block[j]; gsub(/@i/, c, l); emit(l) }
  repeating = 0
  next
}
repeating { block[++nblock] = $0; next }
{ emit($0) }
