# sieve: the sieve of Eratosthenes below N, in heap cells.
#
# Cell 0 holds the candidate p, cell 1 the multiple m being struck out (as
# its cell address), cell 2 the count of primes found. The flag of number k
# is cell 3+k: 0 while k may be prime, -1 once struck out. One Store at
# address N+2 makes the whole flag array (the heap is dense and fills with 0).
#
# for p = 2 .. N-1:
#   if flag(p) is not negative:
#     count = count + 1 (and tested, so that it is needed)
#     for m = p*p; m < N; m = m + p: flag(m) = -1
# print count
#
# Size: N (lines tagged "=N" and "=N+2").
# VM instructions executed: 20 + 20(N-2) + 23P + 18M
#   P = number of primes below N, M = number of flags struck out (repeats
#   included): the sum over primes p with p*p < N of ceil((N - p*p) / p).
#   Setup 9; a struck-out candidate 20; a prime 43 plus 18 per strike; the
#   end 11 (Label Outer, the end test, Label Done, Push, Retrieve, OutputNum,
#   End).
Push 0
Push 2
Store            # p = 2
Push 2
Push 0
Store            # count = 0
Push 10000002    # =N+2
Push 0
Store            # flags of 0 .. N-1 exist and hold 0
Label Outer
# stop when p = N
Push 0
Retrieve
Push 10000000    # =N
Infix Minus
If Zero Done
# a struck-out p is not prime
Push 0
Retrieve
Push 3
Infix Plus
Retrieve
If Negative Next
# p is prime: count it
Push 2
Push 2
Retrieve
Push 1
Infix Plus
Store
Push 2
Retrieve
If Negative Bad
# m = address of the flag of p*p
Push 1
Push 0
Retrieve
Dup
Infix Times
Push 3
Infix Plus
Store
Label Inner
# done with p when the address m is past the last flag (N+2 - m < 0)
Push 10000002    # =N+2
Push 1
Retrieve
Infix Minus
If Negative Next
# strike m out
Push 1
Retrieve
Push -1
Store
# m = m + p
Push 1
Push 1
Retrieve
Push 0
Retrieve
Infix Plus
Store
Jump Inner
Label Next
# p = p + 1
Push 0
Push 0
Retrieve
Push 1
Infix Plus
Store
Jump Outer
Label Done
Push 2
Retrieve
OutputNum
End
Label Bad
End
