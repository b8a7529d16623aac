# The primes below 10 000, one per line, by the sieve of Eratosthenes.
#
# The heap is the sieve: cell k is 0 while k may be prime and 1 once it is
# known to be a multiple of a smaller prime. Cells 0 and 1 are not needed
# for the sieve, so they hold the variables: cell 0 the prime p whose
# multiples are being struck out, cell 1 the multiple m.

Push 9999
Push 0
Store                   # the heap now has cells 0 to 9999, all 0
Push 0
Push 2
Store                   # p = 2

Label next_p            # while p * p < 10000
    Push 0
    Retrieve
    Dup
    Infix Times
    Push 10000
    Infix Minus
    If Negative sieve_p
    Jump print

Label sieve_p           # strike out the multiples of p if p is prime
    Push 0
    Retrieve
    Retrieve
    If Zero strike_from_square
    Jump advance_p
Label strike_from_square
    Push 1              # m = p * p
    Push 0
    Retrieve
    Dup
    Infix Times
    Store
Label strike            # while m < 10000
    Push 1
    Retrieve
    Push 10000
    Infix Minus
    If Negative strike_one
    Jump advance_p
Label strike_one
    Push 1              # sieve[m] = 1
    Retrieve
    Push 1
    Store
    Push 1              # m = m + p
    Push 1
    Retrieve
    Push 0
    Retrieve
    Infix Plus
    Store
    Jump strike
Label advance_p
    Push 0              # p = p + 1
    Push 0
    Retrieve
    Push 1
    Infix Plus
    Store
    Jump next_p

Label print             # every k from 2 to 9999 whose cell is still 0
    Push 2              # k, on the value stack
Label print_loop
    Dup
    Push 10000
    Infix Minus
    If Negative print_one
    Discard
    End
Label print_one
    Dup
    Retrieve
    If Zero print_prime
    Jump print_next
Label print_prime
    Dup
    OutputNum
    Push '\n'
    OutputChar
Label print_next
    Push 1
    Infix Plus
    Jump print_loop
