-- heap: i in cell 0 and the accumulator in cell 1, i stored into cell 2+i
-- every pass. Cell a is mem[a + 1].
local n = tonumber(arg[1]) or 10000000
local mem = {0, 0}
while true do
  mem[2] = mem[2] + mem[1]
  if mem[2] < 0 then os.exit(1) end
  local i = mem[1]
  mem[3 + i] = i
  mem[1] = mem[1] + 1
  if mem[1] - n == 0 then break end
end
io.write(string.format("%d", mem[2]))
