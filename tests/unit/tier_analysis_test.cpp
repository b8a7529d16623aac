// The compiling tier's analyses on their own, without the assembler's code
// generator (they build where the tier could be, with the tier on or
// off): programs written as assembly text, decoded and their transfers
// resolved, then the facts found at the start of the blocks after their
// labels compared with what every way into those blocks leaves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "front/tokeniser.hpp"
#include "tier/layout.hpp"
#include "tier/region_analysis.hpp"
#include "tools/asm/assembler.hpp"
#include "vm/program.hpp"

namespace quorin {
namespace {

// A program decoded to its end, each transfer resolved as the run loop
// resolves it (the position after its target Label).
class Decoded {
 public:
  explicit Decoded(const std::string& text) {
    const asmtext::Assembly a = asmtext::assemble(text);
    EXPECT_TRUE(a.ok()) << text;
    labels_ = a.bareLabels;
    program_ = std::make_unique<Program>(std::make_unique<Tokeniser>(a.program));
    try {
      for (;;) program_->decodeAt(program_->decodedCount());
    } catch (const FatalError&) {
      // Past the last instruction.
    }
    for (std::uint32_t p = 0; p < program_->decodedCount(); ++p) {
      const Opcode op = languageOp(program_->code()[p].op);
      if (op != Opcode::Jump && op != Opcode::Call && op != Opcode::IfZero && op != Opcode::IfNegative) continue;
      const std::uint32_t label = program_->findLabel(program_->code()[p].label);
      program_->mutableCode()[p].arg = std::uint64_t{label} + 1;
    }
  }
  const Instr* code() const { return program_->code(); }
  std::uint32_t decoded() const { return program_->decodedCount(); }
  // Where the block after `label` starts.
  std::uint32_t after(const std::string& name) const {
    for (const asmtext::BareLabel& bare : labels_) {
      if (bare.name != name) continue;
      for (std::uint32_t p = 0; p < decoded(); ++p) {
        const Instr& i = code()[p];
        if (languageOp(i.op) == Opcode::Label && program_->labels().name(i.label) == bare.label) return p + 1;
      }
    }
    ADD_FAILURE() << "no label " << name;
    return 0;
  }

 private:
  std::vector<asmtext::BareLabel> labels_;
  std::unique_ptr<Program> program_;
};

struct Expected {
  const char* label;  // the block after this label
  std::vector<tier::Interval> ranges;
  std::vector<bool> small;
  std::vector<std::int64_t> cells;
  bool limitSet;
  std::int64_t readableCells;
};

struct AnalysisCase {
  const char* name;
  const char* text;
  std::vector<Expected> blocks;
};

const AnalysisCase kCases[] = {
    // A counter from 0 up to 10: its range at the loop's test, past the
    // test, and where the loop ends; no heap at all.
    {"counter",
     R"(Push 0
        Label loop
        Dup
        Push 10
        Infix Minus
        If Zero done
        Push 1
        Infix Plus
        Jump loop
        Label done
        Discard
        End)",
     {{"loop", {{0, 10}}, {true}, {}, false, 0}, {"done", {{10, 10}}, {true}, {}, false, 0}}},
    // A constant cell stored before the loop and read on every pass: held
    // in a register from block to block, the store limit known, the cell
    // known readable; the counter counts down from 100, and where the loop
    // ends the If has found it 0.
    {"held cell",
     R"(Push 0
        Push 5
        Store
        Push 100
        Label loop
        Push 0
        Retrieve
        Discard
        Push 1
        Infix Minus
        Dup
        If Zero done
        Jump loop
        Label done
        Discard
        End)",
     {{"loop", {{1, 100}}, {true}, {0}, true, 1}, {"done", {{0, 0}}, {true}, {0}, true, 1}}},
};

TEST(TierAnalysis, FactsAtBlockStartsHoldOnEveryWayIn) {
  for (const AnalysisCase& c : kCases) {
    const Decoded d(c.text);
    const tier::AnalysedRegion region(d.code(), d.decoded(), 0, 1000);
    ASSERT_TRUE(region.found()) << c.name;
    for (const Expected& e : c.blocks) {
      const auto it = region.blocks().find(d.after(e.label));
      ASSERT_NE(it, region.blocks().end()) << c.name << ": no block after " << e.label;
      const tier::Block& b = it->second;
      const std::string where = std::string(c.name) + ", after " + e.label;
      ASSERT_EQ(b.ranges.size(), e.ranges.size()) << where;
      for (std::size_t k = 0; k < e.ranges.size(); ++k) {
        EXPECT_EQ(b.ranges[k].lo, e.ranges[k].lo) << where << ", entry " << k;
        EXPECT_EQ(b.ranges[k].hi, e.ranges[k].hi) << where << ", entry " << k;
      }
      EXPECT_EQ(b.small, e.small) << where;
      EXPECT_EQ(b.cells, e.cells) << where;
      EXPECT_EQ(b.limitSet, e.limitSet) << where;
      EXPECT_EQ(b.readableCells, e.readableCells) << where;
    }
  }
}

// A loop that loads at a held cell's Integer plus its counter: the cell's
// bound covers the counter's range, past the low cell the loop holds; and
// every way into the loop's block knows the stack it needs. (Its counting
// tail is the run tests' too; the loads before it, at cell 0 plus j, are its own.)
TEST(TierAnalysis, LoopLoadsAtAHeldCellPlusACounterAreBoundOnce) {
  const Decoded d(R"(Push 0
                     Push 100
                     Store
                     Push 0
                     Label loop
                     Dup
                     Push 0
                     Retrieve
                     Infix Plus
                     Retrieve
                     Discard
                     Push 1
                     Infix Plus
                     Dup
                     Push 10
                     Infix Minus
                     If Negative loop
                     Discard
                     End)");
  const tier::AnalysedRegion region(d.code(), d.decoded(), 0, 1000);
  ASSERT_TRUE(region.found());
  const tier::Block& loop = region.blocks().at(d.after("loop"));
  EXPECT_TRUE(loop.loopEntry);
  ASSERT_EQ(loop.ranges.size(), 1u);
  EXPECT_EQ(loop.ranges[0], (tier::Interval{0, 9}));
  ASSERT_EQ(loop.cellBounds.size(), 1u);
  EXPECT_EQ(loop.cellBounds[0].cell, 0);
  EXPECT_EQ(loop.cellBounds[0].offsets, (tier::Interval{0, 9}));
  EXPECT_EQ(loop.cellBounds[0].floor, 1);
  EXPECT_FALSE(loop.checks);
  EXPECT_EQ(loop.known.lo, 0);
  EXPECT_GE(loop.known.hi, loop.depth + loop.above);
}

// Where the blocks of a loop go: its test (after `test`) is placed after
// the block that jumps back to it, so that a pass takes one branch; the
// block that is only a Jump back is jumped over and placed last; the
// emission order stays that of the positions.
TEST(TierLayout, LoopTestGoesAfterTheBlockThatJumpsBackToIt) {
  const Decoded d(R"(Push 10
                     Label test
                     Dup
                     If Zero done
                     Push 1
                     Infix Minus
                     Dup
                     If Negative done
                     Dup
                     Discard
                     Jump back
                     Label back
                     Jump test
                     Label done
                     Discard
                     End)");
  const tier::AnalysedRegion region(d.code(), d.decoded(), 0, 1000);
  ASSERT_TRUE(region.found());
  const auto& blocks = region.blocks();
  ASSERT_EQ(blocks.size(), 6u);
  const std::uint32_t test = d.after("test"), back = d.after("back"), done = d.after("done");
  const std::uint32_t body = blocks.at(test).end, latch = blocks.at(body).end;
  const std::vector<std::uint32_t> emitted = {0, test, body, latch, back, done};
  const std::vector<std::uint32_t> placed = {0, body, latch, test, done, back};
  for (const bool countSteps : {false, true}) {
    const tier::Layout layout = tier::layOut(region, blocks, countSteps);
    EXPECT_EQ(layout.emitted, emitted);
    EXPECT_EQ(layout.placed, placed);
    ASSERT_EQ(layout.place.size(), blocks.size());
    for (std::size_t k = 0; k < placed.size(); ++k) EXPECT_EQ(layout.place[blocks.at(placed[k]).index], k);
    for (const auto& [start, b] : blocks) EXPECT_EQ(layout.hop[b.index], start == back ? test : start) << start;
  }
}

}  // namespace
}  // namespace quorin
