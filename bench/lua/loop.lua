-- loop: the counter starts at N and is decremented until it is 0.
local c = tonumber(arg[1]) or 100000000
while true do
  c = c - 1
  if c == 0 then break end
end
io.write(string.format("%d", c))
