-- wc: counts the lines, words and bytes of standard input up to its byte 0,
-- one byte at a time from blocks of 64 KiB.
local byte = string.byte
local lines, words, bytes = 0, 0, 0
local inWord = false
local done = false
while not done do
  local block = io.stdin:read(65536)
  if not block then os.exit(1) end  -- the input ends without its byte 0
  for i = 1, #block do
    local c = byte(block, i)
    if c == 0 then done = true; break end
    bytes = bytes + 1
    if c == 10 then lines = lines + 1; inWord = false
    elseif c == 32 or c == 9 then inWord = false
    elseif not inWord then words = words + 1; inWord = true
    end
  end
end
io.write(string.format("%d %d %d", lines, words, bytes))
