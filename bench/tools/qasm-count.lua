-- qasm-count: runs an expanded workload program given as assembly text
-- (one instruction per line), eagerly and slowly, and counts the machine
-- instructions it executes. It checks the analytic counts of
-- bench/tools/vmcount.cpp at small sizes; it knows only what the workloads
-- use (input by ReadChar only, no quoted labels, machine-size integers).
--
--   lua5.4 qasm-count.lua PROGRAM.qasm
-- Writes the program's output to standard output and "instructions: COUNT"
-- as the last line on standard error.
local prog, labels = {}, {}
for line in io.lines(arg[1]) do
  local char = line:match("^%s*Push%s+'(.)'")
  line = line:gsub("#.*", "")
  local words = {}
  for w in line:gmatch("%S+") do words[#words + 1] = w end
  if #words > 0 then
    local op, a, b = words[1], words[2], words[3]
    if op == "Infix" or op == "If" then op = op .. " " .. a; a = b end
    if op == "Push" then
      a = char and char:byte() or math.tointeger(tonumber((a:gsub("[()]", ""))))
    end
    prog[#prog + 1] = {op, a}
    if op == "Label" and labels[a] == nil then labels[a] = #prog end
  end
end

local stack, calls, mem = {}, {}, {}
local sp, cp, pc, count = 0, 0, 1, 0
local function pop() local v = stack[sp]; stack[sp] = nil; sp = sp - 1; return v end
local function push(v) sp = sp + 1; stack[sp] = v end
local function target(l) return labels[l] or error("undefined label " .. l) end
local out = io.stdout
while true do
  local ins = prog[pc] or error("past the end")
  local op, a = ins[1], ins[2]
  count = count + 1
  pc = pc + 1
  if op == "Push" then push(a)
  elseif op == "Dup" then push(stack[sp])
  elseif op == "Swap" then stack[sp], stack[sp - 1] = stack[sp - 1], stack[sp]
  elseif op == "Discard" then pop()
  elseif op:sub(1, 6) == "Infix " then
    local r, l = pop(), pop()
    if op == "Infix Plus" then push(l + r)
    elseif op == "Infix Minus" then push(l - r)
    elseif op == "Infix Times" then push(l * r)
    elseif op == "Infix Divide" then push(l // r)
    else push(l % r) end
  elseif op == "Store" then
    local v, addr = pop(), pop()
    for k = #mem + 1, addr do mem[k] = 0 end
    mem[addr + 1] = v
  elseif op == "Retrieve" then push(mem[pop() + 1] or error("no cell"))
  elseif op == "Label" then
  elseif op == "Call" then cp = cp + 1; calls[cp] = pc; pc = target(a)
  elseif op == "Jump" then pc = target(a)
  elseif op == "If Zero" then if pop() == 0 then pc = target(a) end
  elseif op == "If Negative" then if pop() < 0 then pc = target(a) end
  elseif op == "Return" then pc = calls[cp]; calls[cp] = nil; cp = cp - 1
  elseif op == "OutputChar" then out:write(string.char(pop()))
  elseif op == "OutputNum" then out:write(string.format("%d", pop()))
  elseif op == "ReadChar" then
    local c = io.stdin:read(1) or error("end of input")
    local addr = pop()
    for k = #mem + 1, addr do mem[k] = 0 end
    mem[addr + 1] = c:byte()
  elseif op == "End" then break
  else error("unknown instruction " .. op) end
end
out:flush()
io.stderr:write("instructions: ", count, "\n")
