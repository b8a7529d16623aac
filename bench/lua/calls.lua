-- calls: recursive Fibonacci.
local function fib(n)
  if n - 2 < 0 then return n end
  local r = fib(n - 1) + fib(n - 2)
  if r < 0 then os.exit(1) end
  return r
end
io.write(string.format("%d", fib(tonumber(arg[1]) or 35)))
