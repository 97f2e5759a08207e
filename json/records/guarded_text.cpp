#include "json/records/guarded_text.hpp"

#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sorvel::json {
namespace {

struct GuardedType {
  const CustomInfo* info;
  const TextGuard* guard;
};

// Filled while statics are set up, read only afterwards.
std::vector<GuardedType>& guarded_types() {
  static std::vector<GuardedType> types;
  return types;
}

}  // namespace

bool guard_custom_text(const CustomInfo& info, const TextGuard& guard) {
  guarded_types().push_back({&info, &guard});
  return true;
}

const TextGuard* custom_text_guard(const CustomInfo& info) {
  for (const GuardedType& t : guarded_types())
    if (t.info == &info) return t.guard;
  return nullptr;
}

namespace internal {

void parse_guarded_value(TextPosition& r, Value& out, const TextGuard& guard, std::uint32_t level) {
  const int c = r.peek_ws();
  // Refused before the reader starts on it, so no value is read deeper than one level past
  // the limit: an empty container at the last level passes, one holding anything does not.
  if (level > guard.max_level) r.fail_peek(guard.too_deep);
  if (c == '[') {
    r.enter();
    r.eat();
    Array items;
    bool first = true;
    while (r.next_element(first)) {
      Value item;
      parse_guarded_value(r, item, guard, level + 1);
      if (items.size() >= guard.max_elements) r.fail(guard.too_many_elements);
      items.push_back(std::move(item));
    }
    r.eat();  // ']'
    r.leave();
    out = Value(std::move(items));
    return;
  }
  if (c == '{') {
    r.enter();
    r.eat();
    std::vector<Member> members;
    std::unordered_set<std::string> names;
    bool first = true;
    std::string scratch;
    while (r.next_key(first)) {
      std::string name(r.parse_string(scratch));
      r.parse_colon();
      Value value;
      parse_guarded_value(r, value, guard, level + 1);
      // The value is judged first, then the count and the name.
      if (members.size() >= guard.max_members || !names.insert(name).second) r.fail(guard.bad_members);
      members.emplace_back(std::move(name), std::move(value));
    }
    r.eat();  // '}'
    r.leave();
    out = Value(Object::from_members(std::move(members)));
    return;
  }
  r.parse_value(out, false);
  if (out.kind() == Kind::Float && !std::isfinite(out.as_double())) r.fail(guard.non_finite);
}

}  // namespace internal
}  // namespace sorvel::json
