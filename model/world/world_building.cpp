/*
 * Walks a parsed JSON value against size limits, then judges its top-level keys and version. Both
 * public checks share the one walk; the full check goes on to the sections only once the walk has
 * passed. Nothing is changed or copied, and the first failure ends the check with its message.
 */
#include "model/world/world_building.hpp"

#include <cmath>
#include <cstddef>
#include <string>

namespace sorvel::model {

namespace {

constexpr int kMaxDepth = 40;
constexpr std::size_t kMaxArray = 1'000'000;
constexpr std::size_t kMaxKeys = 100'000;

// Iterative, so a hostile depth cannot exhaust the stack before the limit answers.
Result<void> guard(const json::Value& root) {
  struct Frame {
    const json::Value* value;
    int depth;
  };
  std::vector<Frame> stack{{&root, 1}};
  while (!stack.empty()) {
    // The last pushed child is visited first, so among several faults the one reported need not be
    // the first in the input.
    const Frame f = stack.back();
    stack.pop_back();
    const json::Value& v = *f.value;
    if (v.is_array() || v.is_object()) {
      // The root counts as level 1, so a container at level 41 fails, while a plain value there
      // passes.
      if (f.depth > kMaxDepth) return make_error(std::string(kWorldBuildingTooDeep));
    }
    if (v.is_array()) {
      if (v.as_array().size() > kMaxArray) return make_error(std::string(kWorldBuildingArrayTooLarge));
      for (const json::Value& e : v.as_array()) stack.push_back({&e, f.depth + 1});
    } else if (v.is_object()) {
      const json::Object& o = v.as_object();
      if (o.has_repeated_keys() || o.size() > kMaxKeys) return make_error(std::string(kWorldBuildingKeys));
      for (const json::Member& m : o) stack.push_back({&m.second, f.depth + 1});
    } else if (v.kind() == json::Kind::Float && !std::isfinite(v.as_double())) {
      return make_error(std::string(kWorldBuildingNonFinite));
    }
  }
  return {};
}

bool known_section(std::string_view key) {
  for (std::string_view k : kWorldBuildingKeyNames)
    if (k == key) return true;
  return false;
}

}  // namespace

Result<void> check_world_building_limits(const json::Value& data) { return guard(data); }

Result<void> check_world_building(const json::Value& data) {
  if (auto g = guard(data); !g) return g;
  if (!data.is_object()) return make_error(std::string(kWorldBuildingRefused));
  for (const json::Member& m : data.as_object()) {
    if (!known_section(m.first)) return make_error(std::string(kWorldBuildingRefused));
  }
  // An absent version passes, but null, text or a float such as 1.0 is refused. The guard has
  // already ruled out a second "version" key.
  if (const json::Value* version = data.find("version")) {
    if (version->kind() != json::Kind::UInt || version->as_uint() != 1)
      return make_error(std::string(kWorldBuildingRefused));
  }
  return {};
}

}  // namespace sorvel::model
