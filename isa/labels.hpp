#pragma once
// Interned labels and the first `Label` position of each one seen so far.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "isa/instruction.hpp"

namespace quorin {

class LabelTable {
 public:
  static constexpr std::uint32_t kNoPosition = 0xFFFFFFFFu;

  LabelId intern(std::string_view name);
  const std::string& name(LabelId id) const { return names_[id]; }
  std::size_t size() const { return names_.size(); }

  // The position of the first `Label` for `id` decoded so far, or kNoPosition.
  std::uint32_t firstDefinition(LabelId id) const { return firstDef_[id]; }
  // Records a `Label` for `id` at `position`; the first one decoded wins.
  void define(LabelId id, std::uint32_t position) {
    if (firstDef_[id] == kNoPosition) firstDef_[id] = position;
  }

 private:
  std::vector<std::string> names_;
  std::vector<std::uint32_t> firstDef_;
  std::unordered_map<std::string, LabelId> ids_;
};

}  // namespace quorin
