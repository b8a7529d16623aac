# FizzBuzz: the numbers from 1 to 100, one per line, with Fizz for the
# multiples of 3, Buzz for the multiples of 5 and FizzBuzz for both.
#
# The counter n stays on the value stack throughout.

Push 1                  # n
Label loop
    Dup
    Push 15
    Infix Modulo
    If Zero fizzbuzz    # n mod 15 = 0
    Dup
    Push 3
    Infix Modulo
    If Zero fizz
    Dup
    Push 5
    Infix Modulo
    If Zero buzz
    Dup
    OutputNum
    Jump next
Label fizzbuzz
    Call print_fizz
    Call print_buzz
    Jump next
Label fizz
    Call print_fizz
    Jump next
Label buzz
    Call print_buzz
Label next
    Push '\n'
    OutputChar
    Push 1
    Infix Plus          # n + 1
    Dup
    Push 101
    Infix Minus
    If Negative loop    # while n < 101
    End

Label print_fizz
    Push 'F'
    OutputChar
    Push 'i'
    OutputChar
    Push 'z'
    OutputChar
    Push 'z'
    OutputChar
    Return

Label print_buzz
    Push 'B'
    OutputChar
    Push 'u'
    OutputChar
    Push 'z'
    OutputChar
    Push 'z'
    OutputChar
    Return
