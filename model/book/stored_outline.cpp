#include "model/book/stored_outline.hpp"

#include <optional>
#include <string_view>

#include "json/text.hpp"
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

#define STORED_TRY(expr)                                                      \
  do {                                                                        \
    if (auto tried_ = (expr); !tried_) return std::move(tried_).take_error(); \
  } while (0)

// The stored file is read from text, where a key given twice in one object is refused; the
// parsed value keeps only the last, so the reduced records ask for the text's rule back.
constexpr j::ReadOptions kAsText{nullptr, false, true};

Result<void> refuse_repeated(const j::Value& element, std::string_view key) {
  if (element.is_object() && element.as_object().key_was_repeated(key)) {
    return make_error("duplicate field `" + std::string(key) + "`");
  }
  return {};
}

Result<void> read_sections(const j::Value& in, std::vector<StoredMusicSection>& out);
Result<void> read_nodes(const j::Value& in, std::vector<StoredMusicNode>& out);

// Reads `T` from the elements of a list, one by one.
template <class T, Result<T> (*Read)(const j::Value&)>
Result<void> read_list(const j::Value& in, std::vector<T>& out) {
  out.clear();
  if (!in.is_array()) return make_error("invalid type, expected a sequence");
  for (const auto& element : in.as_array()) {
    auto item = Read(element);
    if (!item) return std::move(item).take_error();
    out.push_back(std::move(item).value());
  }
  return {};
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

// The reduced record's own forms: {"sections", "nodes"} or [sections, nodes], both lists.
Result<StoredMusicSection> read_untagged_section(const j::Value& element) {
  StoredMusicSection section;
  if (element.is_array()) {
    if (element.size() > 2) return make_error("trailing characters");
    if (element.size() > 0) STORED_TRY(read_sections(element[0], section.sections));
    if (element.size() > 1) STORED_TRY(read_nodes(element[1], section.nodes));
    return section;
  }
  if (!element.is_object()) return make_error("invalid type, expected struct StoredMusicSection");
  if (const auto* sections = element.find("sections")) {
    STORED_TRY(refuse_repeated(element, "sections"));
    STORED_TRY(read_sections(*sections, section.sections));
  }
  if (const auto* nodes = element.find("nodes")) {
    STORED_TRY(refuse_repeated(element, "nodes"));
    STORED_TRY(read_nodes(*nodes, section.nodes));
  }
  return section;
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
  if (!record) return read_untagged_section(element);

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
    STORED_TRY(refuse_repeated(element, key));
    return read(*value, out);
  };
  STORED_TRY(read_key("sections", section.sections, read_sections));
  STORED_TRY(read_key("nodes", section.nodes, read_nodes));
  return section;
}

Result<void> read_sections(const j::Value& in, std::vector<StoredMusicSection>& out) {
  return read_list<StoredMusicSection, read_section>(in, out);
}

Result<void> read_nodes(const j::Value& in, std::vector<StoredMusicNode>& out) {
  return read_list<StoredMusicNode, read_node>(in, out);
}

Result<StoredMusicBook> read_box_set_book(const j::Value& element) {
  StoredMusicBook book;
  if (element.is_array()) {
    if (element.size() > 1) return make_error("trailing characters");
    if (element.size() == 1) STORED_TRY(read_sections(element[0], book.sections));
    return book;
  }
  if (!element.is_object()) return make_error("invalid type, expected struct StoredMusicBook");
  if (const auto* sections = element.find("sections")) {
    STORED_TRY(refuse_repeated(element, "sections"));
    STORED_TRY(read_sections(*sections, book.sections));
  }
  return book;
}

}  // namespace

Result<StoredBook> read_stored_book_as_opened(std::string_view text) {
  auto parsed = j::parse(text);
  if (!parsed) return std::move(parsed).take_error();
  const j::Value& in = *parsed;
  // The reduced book's keys in their order: `id`, `metadata`, `sections`, `boxSetBooks`.
  const bool positional = in.is_array();
  if (!positional && !in.is_object()) return make_error("invalid type, expected struct Stored");
  auto at = [&](std::size_t position, std::string_view key) -> const j::Value* {
    if (positional) return position < in.size() ? &in[position] : nullptr;
    if (in.as_object().key_was_repeated(key)) return nullptr;
    return in.find(key);
  };
  if (positional && in.size() > 4) return make_error("trailing characters");
  const j::Value* id = at(0, "id");
  const j::Value* metadata = at(1, "metadata");
  if (id == nullptr || metadata == nullptr) return make_error("missing field");
  StoredBook book;
  auto read_id = j::read_value<std::string>(*id);
  if (!read_id) return std::move(read_id).take_error();
  book.id = std::move(read_id).value();
  auto read_metadata = j::read_value<StoredMetadata>(*metadata, kAsText);
  if (!read_metadata) return std::move(read_metadata).take_error();
  book.metadata = std::move(read_metadata).value();
  if (const j::Value* sections = at(2, "sections")) STORED_TRY(read_sections(*sections, book.sections));
  if (const j::Value* books = at(3, "boxSetBooks"); books && !books->is_null()) {
    std::vector<StoredMusicBook> box_set_books;
    STORED_TRY((read_list<StoredMusicBook, read_box_set_book>(*books, box_set_books)));
    book.box_set_books = std::move(box_set_books);
  }
  return book;
}

}  // namespace sorvel::model
