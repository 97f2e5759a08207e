/*
 * Resolves JSON Pointers against a parsed World, lists the places that name an entry and picks the
 * name an entry is shown by. resolve_pointer splits a pointer with pointer_tokens, which decodes
 * each token through unescape_pointer_token, then steps down one value per token. Nothing here
 * changes the World itself, but the mutable resolve_pointer returns a pointer through which its
 * caller can.
 */
#include "src/persistence/world/entry_changes/entry_change_plan.hpp"

#include <charconv>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/references/entry_references.hpp"

namespace sorvel::persistence {

// Decodes in one pass, so a decoded character is never read again: "~01" becomes "~1", not "/". A
// "~" before anything else stays as it is.
std::string unescape_pointer_token(std::string_view token) {
  std::string out;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] == '~' && i + 1 < token.size() && (token[i + 1] == '0' || token[i + 1] == '1')) {
      out += token[i + 1] == '1' ? '/' : '~';
      ++i;
    } else {
      out += token[i];
    }
  }
  return out;
}

// An empty pointer gives no tokens and so means the root, while "/" gives one empty token, the
// member with the empty key.
std::vector<std::string> pointer_tokens(std::string_view pointer) {
  std::vector<std::string> tokens;
  if (pointer.empty()) return tokens;
  std::size_t i = pointer.front() == '/' ? 1 : 0;
  while (true) {
    const std::size_t next = pointer.find('/', i);
    tokens.push_back(
        unescape_pointer_token(pointer.substr(i, next == std::string_view::npos ? next : next - i)));
    if (next == std::string_view::npos) break;
    i = next + 1;
  }
  return tokens;
}

namespace {
// The whole token must be a number that fits: "2x", "-1" and "" are no index.
std::optional<std::size_t> index_token(const std::string& token) {
  std::size_t value = 0;
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (token.empty() || error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}
}  // namespace

json::Value* resolve_pointer(json::Value& root, std::string_view pointer) {
  json::Value* at = &root;
  for (const std::string& token : pointer_tokens(pointer)) {
    if (at->is_object()) {
      at = at->as_object().find(token);
    } else if (at->is_array()) {
      auto index = index_token(token);
      at = index && *index < at->as_array().size() ? &at->as_array()[*index] : nullptr;
    } else {
      at = nullptr;
    }
    if (!at) return nullptr;
  }
  return at;
}
const json::Value* resolve_pointer(const json::Value& root, std::string_view pointer) {
  return resolve_pointer(const_cast<json::Value&>(root), pointer);
}

std::vector<std::pair<std::string, std::string>> world_entry_reference_places(const json::Value& world) {
  std::vector<std::pair<std::string, std::string>> places;
  // The views are copied into strings, so the list stays usable while a planner changes the World.
  collect_entry_references(world, 0, [&](std::string_view location, std::string_view id) {
    places.emplace_back(std::string(location), std::string(id));
  });
  return places;
}

std::optional<std::string> world_identity_refusal(const json::Value& world) {
  auto checked = check_world_identities(world);
  if (checked) return std::nullopt;
  return checked.error();
}

// Members that are not strings are passed over too, and the text comes back untrimmed.
std::string entry_display_name(const json::Value* value) {
  if (!value || !value->is_object()) return {};
  for (const char* key : {"name", "title", "label", "caption", "text", "id"}) {
    const json::Value* v = value->as_object().find(key);
    if (v && v->is_string() && !model::utf::is_blank(v->as_string())) return v->as_string();
  }
  return {};
}

void append_entry_change_plan_pretty(const EntryChangePlan& plan, std::string& out) {
  json::write_pretty(plan, out);
}

}  // namespace sorvel::persistence
