#include "tier/tier.hpp"

#include <chrono>
#include <cstdio>
#include <unordered_map>

#include "tier/code_memory.hpp"
#include "tier/compiler.hpp"

namespace quorin::tier {

struct Tier::State {
  State(bool steps, std::uint32_t positions) : countSteps(steps), maxPositions(positions), memory(kMaxCodeBytes) {}
  bool countSteps;
  std::uint32_t maxPositions;
  CodeMemory memory;
  struct Region {
    Entry entry;
    bool incomplete;
    std::uint32_t decoded;  // decoded positions when it was compiled
    std::uint32_t compiles;
  };
  // Every entry position asked for: its code, or null when refused.
  std::unordered_map<std::uint32_t, Region> entries;
  double seconds = 0;
  std::size_t bytes = 0;
};

Tier::Tier(bool countSteps, std::uint32_t maxPositions)
    : state_(std::make_unique<State>(countSteps, maxPositions)) {}

Tier::~Tier() {
#if defined(QUORIN_TIER_STATS)
  // Benchmark builds only: the time spent compiling, for bench/run.
  std::size_t regions = 0;
  for (const auto& entry : state_->entries) regions += entry.second.entry != nullptr ? 1 : 0;
  std::fprintf(stderr, "quorin tier: %.6f s compiling, %zu regions, %zu bytes of code\n", state_->seconds,
               regions, state_->bytes);
#endif
}

Tier::Found Tier::entryAt(const Instr* code, std::uint32_t decoded, std::uint32_t position) {
  // Nothing is decoded there yet: ask again once it is.
  if (position >= decoded) return Found{nullptr, false};
  auto [it, added] = state_->entries.try_emplace(position, State::Region{nullptr, false, 0, 0});
  State::Region& region = it->second;
  if (!added && !(region.incomplete && decoded > region.decoded)) return Found{region.entry, !region.incomplete};
  const auto start = std::chrono::steady_clock::now();
  const Compiled compiled = compileRegion(code, decoded, position, state_->countSteps, state_->memory, state_->maxPositions);
  state_->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state_->bytes += compiled.bytes;
  // A region that could not be placed (the bound is reached) keeps the
  // code it had, if any.
  if (compiled.entry != nullptr || compiled.bytes == 0) {
    region.entry = compiled.entry != nullptr ? compiled.entry : region.entry;
  }
  ++region.compiles;
  region.incomplete = compiled.incomplete && compiled.entry != nullptr && region.compiles < kMaxCompiles;
  region.decoded = decoded;
  return Found{region.entry, !region.incomplete};
}

double Tier::compileSeconds() const { return state_->seconds; }
std::size_t Tier::codeBytes() const { return state_->bytes; }

}  // namespace quorin::tier
