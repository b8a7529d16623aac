#include "tier/tier.hpp"

#include <chrono>
#include <cstdio>
#include <unordered_map>

#include "tier/code_memory.hpp"
#include "tier/compiler.hpp"

namespace quorin::tier {

struct Tier::State {
  explicit State(bool steps) : countSteps(steps), memory(kMaxCodeBytes) {}
  bool countSteps;
  CodeMemory memory;
  // Every entry position asked for: its code, or null when refused.
  std::unordered_map<std::uint32_t, Entry> entries;
  double seconds = 0;
  std::size_t bytes = 0;
};

Tier::Tier(bool countSteps) : state_(std::make_unique<State>(countSteps)) {}

Tier::~Tier() {
#if defined(QUORIN_TIER_STATS)
  // Benchmark builds only: the time spent compiling, for bench/run.
  std::fprintf(stderr, "quorin tier: %.6f s compiling, %zu regions, %zu bytes of code\n", state_->seconds,
               state_->entries.size(), state_->bytes);
#endif
}

Entry Tier::entryAt(const Instr* code, std::uint32_t decoded, std::uint32_t position) {
  auto [it, added] = state_->entries.try_emplace(position, nullptr);
  if (!added) return it->second;
  const auto start = std::chrono::steady_clock::now();
  const Compiled compiled = compileRegion(code, decoded, position, state_->countSteps, state_->memory);
  state_->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state_->bytes += compiled.bytes;
  it->second = compiled.entry;
  return compiled.entry;
}

double Tier::compileSeconds() const { return state_->seconds; }
std::size_t Tier::codeBytes() const { return state_->bytes; }

}  // namespace quorin::tier
