-- sort: insertion sort of the same pseudo-random array; cell a is
-- mem[a + 1], element k in cell 8+k.
local n = tonumber(arg[1]) or 10000
local floor = math.floor
local mem = {}
for a = 1, 8 + n do mem[a] = 0 end
local x = 12345
for k = 0, n - 1 do
  x = x * 16807 % 2147483647
  mem[9 + k] = floor(x / 65536)
end
for i = 1, n - 1 do
  local v = mem[9 + i]
  local j = i - 1
  while j >= 0 and v - mem[9 + j] < 0 do
    mem[10 + j] = mem[9 + j]
    j = j - 1
  end
  mem[10 + j] = v
end
local sum = 0
for k = n, 1, -1 do sum = sum + k * mem[8 + k] end
io.write(string.format("%d", sum))
