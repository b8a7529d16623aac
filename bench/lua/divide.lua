-- divide: the same Collatz steps and digit sums (floor of a quotient, as
-- the values are positive and below 2^53).
local n = tonumber(arg[1]) or 100000
local floor = math.floor
local total = 0
for k = 1, n do
  local x = k
  while x - 1 ~= 0 do
    total = total + 1
    if x % 2 == 0 then x = floor(x / 2) else x = 3 * x + 1 end
  end
  local q = k * k
  while q ~= 0 do
    local g = q % 10000
    q = floor(q / 10000)
    while g ~= 0 do
      total = total + g % 10
      g = floor(g / 10)
    end
  end
end
io.write(string.format("%d", total))
