-- tape: the same tape-machine interpreter, with the program and the tape in
-- the same cells (cell a is mem[a + 1]: instruction i at 100+2i and
-- 101+2i, tape cell t at 1000+t); the dispatch a chain of tests in the
-- order 0 to 6, as in the program.
local n = tonumber(arg[1]) or 30000
local program = {
  {1, n}, {5, 20}, {3, 1}, {1, 13}, {5, 10}, {2, 1}, {3, 1}, {1, 3}, {4, 1}, {6, 5}, {3, 1}, {5, 17},
  {2, 1}, {3, 1}, {1, 1}, {4, 1}, {6, 12}, {4, 2}, {2, 1}, {6, 2}, {3, 3}, {7, 0}, {0, 0}}
local mem = {}
for a = 1, 1004 do mem[a] = 0 end
for i, ins in ipairs(program) do
  mem[101 + 2 * (i - 1)] = ins[1]
  mem[102 + 2 * (i - 1)] = ins[2]
end
local pc, ptr = 0, 0
while true do
  local op = mem[101 + 2 * pc]
  if op == 0 then break
  elseif op == 1 then mem[1001 + ptr] = mem[1001 + ptr] + mem[102 + 2 * pc]; pc = pc + 1
  elseif op == 2 then mem[1001 + ptr] = mem[1001 + ptr] - mem[102 + 2 * pc]; pc = pc + 1
  elseif op == 3 then ptr = ptr + mem[102 + 2 * pc]; pc = pc + 1
  elseif op == 4 then ptr = ptr - mem[102 + 2 * pc]; pc = pc + 1
  elseif op == 5 then
    if mem[1001 + ptr] == 0 then pc = mem[102 + 2 * pc] else pc = pc + 1 end
  elseif op == 6 then
    if mem[1001 + ptr] == 0 then pc = pc + 1 else pc = mem[102 + 2 * pc] end
  else io.write(string.format("%d", mem[1001 + ptr])); pc = pc + 1
  end
end
