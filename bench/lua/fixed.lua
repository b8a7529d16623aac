-- fixed: the same fixed-point Mandelbrot iteration (floor of the quotient;
-- the values stay far below 2^53, so the float quotient is exact enough).
local n = tonumber(arg[1]) or 600
local floor = math.floor
local total = 0
for py = 0, n - 1 do
  local cy = floor(12288 * py / n) - 6144
  for px = 0, n - 1 do
    local cx = floor(12288 * px / n) - 8192
    local x, y, it = 0, 0, 0
    while true do
      local x2, y2 = floor(x * x / 4096), floor(y * y / 4096)
      if 16384 - x2 - y2 < 0 or it == 64 then break end
      y = floor(x * y / 2048) + cy
      x = x2 - y2 + cx
      it = it + 1
    end
    total = total + it
  end
end
io.write(string.format("%d", total))
