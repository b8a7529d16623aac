// The region compiler: each block's instructions in turn, then the whole
// region through asmjit into code memory.
#include "tier/region_compiler.hpp"

#include <algorithm>
#if defined(QUORIN_TIER_DUMP)
#include <cstdio>
#include <cstdlib>
#endif

namespace quorin::tier {

// The function's start: its argument, and the registers that live
// through the whole region (the stack's base, the flat heap, standard
// input's place where it reads, the call stack's top where it calls).
void RegionCompiler::beginFunction() {
  x86::Compiler& cc = *cc_;
  FuncNode* func = cc.addFunc(FuncSignatureT<void, Context*>());
  ctx_ = cc.newIntPtr("ctx");
  func->setArg(0, ctx_);
  sp_ = cc.newIntPtr("sp");
  cells_ = cc.newIntPtr("cells");
  cc.mov(sp_, field(offsetof(Context, sp)));
  cc.mov(cells_, field(offsetof(Context, cells)));
  for (const std::uint32_t p : order_) {
    if (opAt(code_, p) == Opcode::ReadChar) {
      input_ = cc.newIntPtr("input");
      cc.mov(input_, field(offsetof(Context, inputNext)));
      break;
    }
  }
  // A region with calls keeps the call stack's top in a register, written
  // back at every exit.
  for (const auto& entry : blocks_) {
    const Opcode last = opAt(code_, entry.second.end - 1);
    callsHere_ = callsHere_ || last == Opcode::Call || last == Opcode::Return;
  }
  if (callsHere_) {
    callTop_ = cc.newIntPtr("calls");
    cc.mov(callTop_, field(offsetof(Context, callTop)));
  }
}

// Every block's labels, made before any code so that any block can jump
// to any other.
void RegionCompiler::makeLabels() {
  x86::Compiler& cc = *cc_;
  labels_.resize(blocks_.size());
  for (const auto& [start, b] : blocks_) {
    BlockLabels& l = labels_[b.index];
    l.label = cc.newLabel();
    l.checked = cc.newLabel();
    if (b.head) {
      l.prologue = cc.newLabel();
      l.pastFirst = cc.newLabel();
      l.pastBoth = cc.newLabel();
    }
    if (b.side) {
      l.sideEntry = cc.newLabel();
      l.sidePastLow = cc.newLabel();
      l.sidePastHigh = cc.newLabel();
    }
  }
}

// The way in from the run loop, then every block's code, each at its place
// in the layout (stage 12).
void RegionCompiler::emitBlocks() {
  x86::Compiler& cc = *cc_;
  // The run loop enters with everything in memory and sp at the real top.
  const Block& first = blocks_.at(entry_);
  if (first.head) {
    cc.jmp(labelsOf(first).prologue);
  } else {
    if (first.depth != 0) cc.lea(sp_, x86::ptr(sp_, -8 * first.depth));
    cc.jmp(labelsOf(first).sideEntry);
  }
  // Each block's code goes to its place: an empty mark for each, after its
  // first label, bound in the layout's order, and each block emitted after
  // its own.
  const std::vector<std::uint32_t>& layout = layout_.placed;
  for (const std::uint32_t start : layout) {
    const Block& b = blocks_.at(start);
    cc.bind(firstLabel(b));
    labelsOf(b).mark = cc.cursor();
  }
  // What comes after the blocks (prologues of loop heads, side entries,
  // exits) goes after a label of its own.
  cc.bind(cc.newLabel());
  BaseNode* const rest = cc.cursor();
  for (const std::uint32_t start : layout_.emitted) {
    cc.setCursor(labelsAt(start).mark);
    const std::size_t k = placeOf(start);
    emitBlock(start, k + 1 < layout.size() ? layout[k + 1] : UINT32_MAX);
  }
  cc.setCursor(rest);
}

// What comes after the blocks: loop heads' prologues, side entries, the
// fixups of stores, the undoing of sums in place, and the exits (stages 13
// and 14).
void RegionCompiler::emitOutOfLine() {
  x86::Compiler& cc = *cc_;
  nextPlaced_ = UINT32_MAX;
  for (auto& [start, b] : blocks_) {
    if (!loopHead(b)) continue;
    current_ = &b;
    emitPrologue(b);
    cc.jmp(labelsOf(b).checked);
  }
  for (auto& entry : blocks_) {
    if (entry.second.side) emitSideEntry(entry.second);
  }
  emitFixups();
  exits_.emit({ctx_, sp_, callTop_, input_}, [&](const VStack& state, std::int32_t below) {
    vs_ = state;
    writeBack(true, below);
  });
  cc.endFunc();
}

// The code, relocated to its place in code memory.
Compiled RegionCompiler::place(CodeHolder& holder, CodeMemory& memory) {
  if (holder.flatten() != kErrorOk || holder.resolveUnresolvedLinks() != kErrorOk) return {};
  const std::size_t size = holder.codeSize();
  std::uint8_t* piece = memory.reserve(size);
  if (piece == nullptr) return {};
  // Relocated to its place, the code may only shrink. Whatever happens, the
  // place is sealed; code that failed to be written is never entered.
  bool written = holder.relocateToBase(reinterpret_cast<std::uint64_t>(piece)) == kErrorOk;
  const std::size_t placed = holder.codeSize();
  written = written && placed <= size &&
            holder.copyFlattenedData(piece, placed, CopySectionFlags::kPadSectionBuffer) == kErrorOk;
  if (!memory.seal(piece) || !written) return {};
  Compiled out;
  out.entry = reinterpret_cast<Entry>(piece);
  out.bytes = placed;
  out.positions = static_cast<std::uint32_t>(order_.size());
  out.incomplete = incomplete_;
  return out;
}

Compiled RegionCompiler::run(CodeMemory& memory) {
  // Stages 1 to 10: the region, its blocks and what is known at their starts.
  if (!analyse()) {
    Compiled none;
    none.incomplete = incomplete_;
    return none;
  }
  // Stage 11: where each block's code goes.
  layout_ = layOut(*this, blocks_, countSteps_);
  // Stages 12 to 14: one function of machine code.
  CodeHolder holder;
  holder.init(Environment::host());
  ErrorFlag errors;
  holder.setErrorHandler(&errors);
  x86::Compiler cc(&holder);
  cc_ = &cc;
  exits_.begin(cc, blocks_.size());
  held_.begin(cc);
  beginFunction();
  makeLabels();
  emitBlocks();
  emitOutOfLine();
  if (cc.finalize() != kErrorOk || errors.failed) return {};
  return place(holder, memory);
}

#if defined(QUORIN_TIER_DUMP)
namespace {
// Code comparison builds only: each compiled region's bytes, one line per
// region, appended to the file that QUORIN_TIER_DUMP_FILE names.
void dumpRegion(std::uint32_t entry, const Compiled& out) {
  const char* path = std::getenv("QUORIN_TIER_DUMP_FILE");
  if (path == nullptr || out.entry == nullptr) return;
  std::FILE* f = std::fopen(path, "a");
  if (f == nullptr) return;
  std::fprintf(f, "%u %u %zu ", entry, out.positions, out.bytes);
  const auto* bytes = reinterpret_cast<const unsigned char*>(out.entry);
  for (std::size_t i = 0; i < out.bytes; ++i) std::fprintf(f, "%02x", bytes[i]);
  std::fputc('\n', f);
  std::fclose(f);
}
}  // namespace
#endif

Compiled compileRegion(const Instr* code, std::uint32_t decoded, std::uint32_t entry, bool countSteps,
                       CodeMemory& memory, std::uint32_t maxPositions) {
  RegionCompiler compiler(code, decoded, entry, countSteps, maxPositions);
  const Compiled out = compiler.run(memory);
#if defined(QUORIN_TIER_DUMP)
  dumpRegion(entry, out);
#endif
  return out;
}

}  // namespace quorin::tier
