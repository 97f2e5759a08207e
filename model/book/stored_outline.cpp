#include "model/book/stored_outline.hpp"

#include <optional>
#include <string_view>

#include "model/book/book.hpp"
#include "model/story/story.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// The record a section kind is read with by the book reader; null for a word it does not know.
const j::RecordInfo* section_record(std::string_view kind) {
  if (kind == "front_matter") return sorvel_json_record(j::Exact<FrontMatterBlock>{});
  if (kind == "chapter") return sorvel_json_record(j::Exact<Chapter>{});
  if (kind == "back_matter") return sorvel_json_record(j::Exact<BackMatterBlock>{});
  if (kind == "Part") return sorvel_json_record(j::Exact<Part>{});
  if (kind == "Volume") return sorvel_json_record(j::Exact<Volume>{});
  return nullptr;
}

const j::RecordInfo* music_record(std::string_view kind) {
  if (kind == "Playlist") return sorvel_json_record(j::Exact<PlaylistBlock>{});
  if (kind == "ListeningCue") return sorvel_json_record(j::Exact<ListeningCueBlock>{});
  return nullptr;
}

bool holds_key(const j::RecordInfo* record, std::string_view key) {
  for (std::uint32_t i = 0; i < record->count; ++i) {
    if (record->fields[i].key == key) return true;
  }
  return false;
}

// Whether the book reader takes [kind, value] as the block `record` with `value` as its first
// field, an identifier: nothing after that field is required.
bool reads_as_identified_block(const j::RecordInfo* record, const j::Value& value) {
  if (!value.is_string()) return false;
  for (std::uint32_t i = 1; i < record->count; ++i) {
    if (record->fields[i].presence == j::Presence::Required) return false;
  }
  return true;
}

// The element of a positional form that holds `key`: the kind comes first, then the fields.
std::optional<std::size_t> position_of(const j::RecordInfo* record, std::string_view key) {
  for (std::uint32_t i = 0; i < record->count; ++i) {
    if (record->fields[i].key == key) return i + 1;
  }
  return std::nullopt;
}

// The kind word that opens a positional element, or empty.
std::string_view positional_kind(const j::Value& element) {
  if (!element.is_array() || element.size() == 0 || !element[0].is_string()) return {};
  return element[0].as_string();
}

// The stored file is read from text, where a key given twice in one object is refused; the
// parsed value keeps only the last, so the reduced records ask for the text's rule back.
constexpr j::ReadOptions kAsText{nullptr, false, true};

Result<void> refuse_repeated(const j::Value& element, std::string_view key) {
  if (element.is_object() && element.as_object().key_was_repeated(key)) {
    return make_error("duplicate field `" + std::string(key) + "`");
  }
  return {};
}

template <class T>
Result<void> not_a_sequence(const j::Value& in) {
  auto refused = j::read_value<std::vector<T>>(in);
  if (refused) return {};
  return std::move(refused).take_error();
}

Result<StoredMusicNode> read_node(const j::Value& element) {
  const std::string_view kind = positional_kind(element);
  if (kind.empty()) return j::read_value<StoredMusicNode>(element, kAsText);
  StoredMusicNode node;
  node.kind = std::string(kind);
  if (const auto* record = music_record(kind)) {
    // [kind, revision] is the reduced node's own positional form; it is read so unless the book
    // reader would take the pair as a block of its own (an identifier and nothing it needs
    // after it), so a newer revision stored that way still stops the save.
    if (element.size() == 2 && !reads_as_identified_block(record, element[1])) {
      node.schema_revision = element[1];
      return node;
    }
    const auto at = position_of(record, "schemaRevision");
    if (at && *at < element.size()) node.schema_revision = element[*at];
  }
  return node;
}

Result<StoredMusicSection> read_section(const j::Value& element) {
  const j::RecordInfo* record = nullptr;
  if (const auto kind = positional_kind(element); !kind.empty()) {
    record = section_record(kind);
  } else if (element.is_object()) {
    if (const auto* kind = element.find("kind"); kind && kind->is_string()) {
      record = section_record(kind->as_string());
    }
  }
  if (!record) return j::read_value<StoredMusicSection>(element, kAsText);

  StoredMusicSection section;
  // A key the kind does not hold is skipped by the book reader, but a newer version may keep an
  // outline there: what of it reads as one is still looked at, and anything else is passed over.
  auto read_key = [&](std::string_view key, auto& out, auto read) -> Result<void> {
    if (element.is_array()) {
      const auto at = position_of(record, key);
      return at && *at < element.size() ? read(element[*at], out) : Result<void>();
    }
    const j::Value* value = element.find(key);
    if (value == nullptr) return {};
    if (!holds_key(record, key)) {
      if (!value->is_array() || !read(*value, out)) out.clear();
      return {};
    }
    if (auto once = refuse_repeated(element, key); !once) return once;
    return read(*value, out);
  };
  if (auto read = read_key("sections", section.sections, read_stored_sections); !read)
    return std::move(read).take_error();
  if (auto read = read_key("nodes", section.nodes, read_stored_nodes); !read)
    return std::move(read).take_error();
  return section;
}

}  // namespace

Result<void> read_stored_sections(const j::Value& in, std::vector<StoredMusicSection>& out) {
  out.clear();
  if (!in.is_array()) return not_a_sequence<StoredMusicSection>(in);
  out.reserve(in.size());
  for (const auto& element : in.as_array()) {
    auto section = read_section(element);
    if (!section) return std::move(section).take_error();
    out.push_back(std::move(section).value());
  }
  return {};
}

Result<void> read_stored_nodes(const j::Value& in, std::vector<StoredMusicNode>& out) {
  out.clear();
  if (!in.is_array()) return not_a_sequence<StoredMusicNode>(in);
  out.reserve(in.size());
  for (const auto& element : in.as_array()) {
    auto node = read_node(element);
    if (!node) return std::move(node).take_error();
    out.push_back(std::move(node).value());
  }
  return {};
}

j::Value write_stored_sections(const std::vector<StoredMusicSection>& in) {
  j::Array out;
  out.reserve(in.size());
  for (const auto& s : in) out.push_back(j::to_value(s));
  return out;
}

j::Value write_stored_nodes(const std::vector<StoredMusicNode>& in) {
  j::Array out;
  out.reserve(in.size());
  for (const auto& n : in) out.push_back(j::to_value(n));
  return out;
}

}  // namespace sorvel::model
