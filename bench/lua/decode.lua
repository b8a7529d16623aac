-- decode: reads a source file in 64 KiB blocks and counts its space, tab and
-- line-feed bytes.
local f = assert(io.open(arg[1], "rb"))
local byte = string.byte
local tokens = 0
while true do
  local block = f:read(65536)
  if not block then break end
  for i = 1, #block do
    local b = byte(block, i)
    if b == 32 or b == 9 or b == 10 then tokens = tokens + 1 end
  end
end
f:close()
io.write(string.format("%d", tokens))
