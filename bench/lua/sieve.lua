-- sieve: the sieve of Eratosthenes below N with the program's heap layout:
-- cell 0 the candidate p, cell 1 the address m of the flag being struck out,
-- cell 2 the count, the flag of k in cell 3+k (-1 struck out). Cell a is
-- mem[a + 1]; the cells are made up front, as the machine's dense heap does.
local n = tonumber(arg[1]) or 10000000
local mem = {}
for a = 1, n + 3 do mem[a] = 0 end
mem[1] = 2
while true do
  if mem[1] - n == 0 then break end
  if mem[mem[1] + 4] >= 0 then
    mem[3] = mem[3] + 1
    if mem[3] < 0 then os.exit(1) end
    mem[2] = mem[1] * mem[1] + 3
    while not (n + 2 - mem[2] < 0) do
      mem[mem[2] + 1] = -1
      mem[2] = mem[2] + mem[1]
    end
  end
  mem[1] = mem[1] + 1
end
io.write(string.format("%d", mem[3]))
