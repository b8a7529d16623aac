/*
 * Gives each distinct name one id, its index in both names_ and firstDef_, which must grow
 * together.
 */
#include "isa/labels.hpp"

namespace quorin {

LabelId LabelTable::intern(std::string_view name) {
  auto found = ids_.find(std::string(name));
  if (found != ids_.end()) return found->second;
  const auto id = static_cast<LabelId>(names_.size());
  names_.emplace_back(name);
  firstDef_.push_back(kNoPosition);
  ids_.emplace(names_.back(), id);
  return id;
}

}  // namespace quorin
