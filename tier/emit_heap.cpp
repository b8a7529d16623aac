// Heap access: Store, Retrieve and ReadChar straight into the flat array.
#include "tier/region_compiler.hpp"

namespace quorin::tier {

// Store: [.. address value] -> [..], for a small value at a small address
// inside the flat array whose cell holds a small value (no references to
// move). A store at or past the readable length makes it the new length.
void RegionCompiler::emitStore(std::uint32_t p) {
  const VStack before = vs_;
  Slot v = pop();
  Slot a = pop();
  const Label exit = stubWith(before, p);
  if (a.isConst && (a.tagged >> 1) < 0) {
    cc_->jmp(exit);
    return;
  }
  std::int64_t constantIndex = -1;
  x86::Gp index;
  if (!v.isConst) ensureSmall(v, exit);
  const x86::Mem cell = storedCell(a, exit, constantIndex, index);
  if (v.isConst && fitsInt32(v.tagged)) {
    cc_->mov(cell, static_cast<std::int32_t>(v.tagged));
  } else {
    cc_->mov(cell, regOf(v));
  }
  v.small = true;
  afterStore(v, constantIndex, index);
}

x86::Mem RegionCompiler::storedCell(const Slot& a, const Label& exit, std::int64_t& constantIndex, x86::Gp& index) {
  x86::Compiler& cc = *cc_;
  const std::int64_t idx = a.tagged >> 1;
  // A constant address inside the first 2^28 cells is a displacement.
  const bool constant = a.isConst && idx < (std::int64_t{1} << 28);
  x86::Mem cell;
  if (constant) {
    constantIndex = idx;
    cc.cmp(field(offsetof(Context, storeLimit)), static_cast<std::int32_t>(idx));
    cc.jbe(exit);
    cell = x86::qword_ptr(cells_, static_cast<std::int32_t>(8 * idx));
  } else {
    constantIndex = -1;
    index = cc.newInt64();
    if (a.isConst) {
      cc.mov(index, idx);
    } else {
      Slot address = a;
      ensureSmall(address, exit);
      cc.mov(index, address.reg);
      cc.sar(index, 1);
    }
    cc.cmp(index, field(offsetof(Context, storeLimit)));
    cc.jae(exit);
    cell = cellAt(index);
  }
  if (!(constant && knownCells_.count(idx) != 0)) {
    // The cell's old value needs no reference dropped: it is small.
    x86::Gp old = cc.newInt64();
    cc.mov(old, cell);
    cc.test(old, 1);
    cc.jnz(exit);
  }
  return cell;
}

// A store at or past the readable length makes it the new readable and
// logical length.
void RegionCompiler::afterStore(const Slot& v, std::int64_t constantIndex, const x86::Gp& index) {
  x86::Compiler& cc = *cc_;
  const Label inside = cc.newLabel();
  x86::Gp length = cc.newInt64();
  if (constantIndex >= 0) {
    cc.cmp(field(offsetof(Context, readable)), static_cast<std::int32_t>(constantIndex));
    cc.ja(inside);
    cc.mov(length, constantIndex + 1);
  } else {
    cc.cmp(index, field(offsetof(Context, readable)));
    cc.jb(inside);
    cc.lea(length, x86::ptr(index, 1));
  }
  cc.mov(field(offsetof(Context, readable)), length);
  cc.mov(field(offsetof(Context, length)), length);
  cc.bind(inside);
  if (constantIndex >= 0) {
    knownCells_[constantIndex] = v;
  } else {
    knownCells_.clear();
  }
}

// ReadChar: [.. address] -> [..], memory[address] = the next byte, for an
// address that a store could take on its fast path and a byte already in
// standard input's buffer. Anything else (an empty buffer, the end of
// input, an address to compute or to fail) is the run loop's: it reads the
// byte first, as the language says.
void RegionCompiler::emitReadChar(std::uint32_t p) {
  x86::Compiler& cc = *cc_;
  const VStack before = vs_;
  Slot a = pop();
  const Label exit = stubWith(before, p);
  if (a.isConst && (a.tagged >> 1) < 0) {
    cc.jmp(exit);
    return;
  }
  std::int64_t constantIndex = -1;
  x86::Gp index;
  const x86::Mem cell = storedCell(a, exit, constantIndex, index);
  x86::Gp next = cc.newIntPtr();
  cc.mov(next, field(offsetof(Context, inputNext)));
  cc.cmp(next, field(offsetof(Context, inputEnd)));
  cc.jae(exit);
  Slot v;
  v.small = true;
  v.reg = cc.newInt64();
  cc.movzx(v.reg.r32(), x86::byte_ptr(next));
  cc.add(v.reg, v.reg);
  cc.inc(next);
  cc.mov(field(offsetof(Context, inputNext)), next);
  cc.mov(cell, v.reg);
  afterStore(v, constantIndex, index);
}

// Retrieve: [.. address] -> [.. memory[address]], for a small address
// below the readable length whose cell holds a small value.
void RegionCompiler::emitRetrieve(std::uint32_t p) {
  x86::Compiler& cc = *cc_;
  const VStack before = vs_;
  Slot a = pop();
  const Label exit = stubWith(before, p);
  const std::int64_t idx = a.tagged >> 1;
  if (a.isConst && idx < 0) {
    cc.jmp(exit);
    push(a);
    return;
  }
  const bool constant = a.isConst && idx < (std::int64_t{1} << 28);
  if (constant) {
    // Read or written before in this block: the value is known.
    auto known = knownCells_.find(idx);
    if (known != knownCells_.end()) {
      push(known->second);
      return;
    }
  }
  Slot out;
  out.reg = cc.newInt64();
  if (constant) {
    cc.cmp(field(offsetof(Context, readable)), static_cast<std::int32_t>(idx));
    cc.jbe(exit);
    cc.mov(out.reg, x86::qword_ptr(cells_, static_cast<std::int32_t>(8 * idx)));
  } else {
    x86::Gp index = cc.newInt64();
    if (a.isConst) {
      cc.mov(index, idx);
    } else {
      ensureSmall(a, exit);
      cc.mov(index, a.reg);
      cc.sar(index, 1);
    }
    cc.cmp(index, field(offsetof(Context, readable)));
    cc.jae(exit);
    cc.mov(out.reg, cellAt(index));
  }
  cc.test(out.reg, 1);
  cc.jnz(exit);
  out.small = true;
  if (constant) knownCells_[idx] = out;
  push(out);
}

}  // namespace quorin::tier
