// Output: OutputChar of a small code through the run loop's putChar, the
// one function that compiled code calls.
#include "tier/region_compiler.hpp"

namespace quorin::tier {

// OutputChar: [.. code] -> [..], for a small code from 0 to 1114111, whose
// byte the run loop's putChar writes and flushes. Anything else (a large,
// pending or failed value, a code out of range) is the run loop's, and so
// is an OutputChar that putChar did not perform (a refused write, which the
// run loop then raises there).
// The one call compiled code makes (rule 7).
void RegionCompiler::emitOutputChar(std::uint32_t p) {
  x86::Compiler& cc = *cc_;
  const VStack before = vs_;
  Slot v = pop();
  const Label exit = exits_.at(before, p);
  constexpr std::int64_t kLargestCode = 0x10FFFF;
  x86::Gp code = cc.newUInt32();
  if (v.isConst) {
    const std::int64_t c = v.tagged >> 1;
    if (c < 0 || c > kLargestCode) {
      cc.jmp(exit);
      return;
    }
    cc.mov(code, static_cast<std::uint32_t>(c));
  } else {
    ensureSmall(v, exit);
    // Unsigned, a negative code is above the largest too.
    cc.cmp(v.reg, static_cast<std::int32_t>(taggedOf(kLargestCode)));
    cc.ja(exit);
    cc.mov(code, v.reg.r32());
    cc.shr(code, 1);
  }
  InvokeNode* call = nullptr;
  cc.invoke(&call, field(offsetof(Context, putChar)), FuncSignatureT<bool, std::uint32_t>());
  call->setArg(0, code);
  x86::Gp written = cc.newUInt8();
  call->setRet(0, written);
  cc.test(written, written);
  cc.jz(exit);
}

}  // namespace quorin::tier
