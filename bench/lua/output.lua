-- output: N characters, standard output flushed after each one.
local n = tonumber(arg[1]) or 1000000
local out = io.stdout
for _ = 1, n do
  out:write("a")
  out:flush()
end
