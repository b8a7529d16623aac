-- queens: the same recursive search with the board's flags in the same
-- cells (cell a is mem[a + 1]: column c at 16+c, diagonal r+c at 48+r+c,
-- anti-diagonal r-c+N at 96+r-c+N).
local n = tonumber(arg[1]) or 12
local mem = {}
for a = 1, 161 do mem[a] = 0 end
local solutions = 0
local function place(r)
  if r == n then
    solutions = solutions + 1
    return
  end
  for c = 0, n - 1 do
    if mem[17 + c] + mem[49 + r + c] + mem[97 + r - c + n] == 0 then
      mem[17 + c] = 1; mem[49 + r + c] = 1; mem[97 + r - c + n] = 1
      place(r + 1)
      mem[17 + c] = 0; mem[49 + r + c] = 0; mem[97 + r - c + n] = 0
    end
  end
end
place(0)
io.write(string.format("%d", solutions))
