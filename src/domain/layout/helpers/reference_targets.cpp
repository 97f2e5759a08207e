#include "src/domain/layout/helpers/reference_targets.hpp"

namespace sorvel::domain {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ReferenceTarget, "EntryReferenceTarget", j::refuse_unknown_keys(),
                         j::field<&ReferenceTarget::path>("path"), j::field<&ReferenceTarget::name>("name"));

namespace {

// The first `limit` characters (Unicode scalar values) of a UTF-8 text; a cut never splits one.
std::string first_characters(const std::string& text, std::size_t limit) {
  std::size_t count = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == limit) break;
      ++count;
    }
  }
  return text.substr(0, i);
}

}  // namespace

std::vector<ReferenceTarget> id_reference_targets(const std::vector<EntityIdEntry>* entries,
                                                  std::size_t limit) {
  std::vector<ReferenceTarget> targets;
  if (!entries) return targets;
  for (const auto& entry : *entries) {
    if (targets.size() >= limit) break;
    ReferenceTarget target;
    target.path = "/entities/" + std::to_string(entry.position);
    const json::Value* name = entry.entity.is_object() ? entry.entity.find("name") : nullptr;
    if (name && name->is_string()) target.name = first_characters(name->as_string(), 240);
    targets.push_back(std::move(target));
  }
  return targets;
}

}  // namespace sorvel::domain
