#include "model/book/stored_outline.hpp"

#include <optional>
#include <string_view>

#include "json/error_texts.hpp"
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

// Whether a positional element holds more than the book reader reads for `record`: such a file
// does not open, and what its extra elements hold (newer music, say) must not be passed over.
// `tagged`: the kind comes first.
bool longer_than_record(const j::Value& element, const j::RecordInfo* record, bool tagged) {
  return element.is_array() && element.size() > record->count + (tagged ? 1u : 0u);
}

// The kind a tag names. Inside a section's content the book reader also takes a tag given as the
// kind's number in declared order, so the guard reads it as that kind's word.
std::string_view tag_word(const j::Value& tag, const j::TaggedInfo& kinds) {
  if (tag.is_string()) return tag.as_string();
  if (tag.kind() == j::Kind::UInt && tag.as_uint() < kinds.count) return kinds.words[tag.as_uint()];
  return {};
}

// The kind that opens a positional element, or empty.
std::string_view positional_kind(const j::Value& element, const j::TaggedInfo& kinds) {
  if (!element.is_array() || element.size() == 0) return {};
  return tag_word(element[0], kinds);
}

// The kind a keyed element names by its number, or empty (a word is the reduced records' own).
std::string_view numbered_kind(const j::Value& element, const j::TaggedInfo& kinds) {
  if (!element.is_object()) return {};
  const auto* tag = element.find("kind");
  return tag && !tag->is_string() ? tag_word(*tag, kinds) : std::string_view();
}

const j::TaggedInfo& node_kinds() { return *sorvel_json_tagged(j::Exact<ContentNode>{}); }
const j::TaggedInfo& section_kinds() { return *sorvel_json_tagged(j::Exact<Section>{}); }

#define STORED_TRY(expr)                                                      \
  do {                                                                        \
    if (auto tried_ = (expr); !tried_) return std::move(tried_).take_error(); \
  } while (0)

// The stored file is read from text, where a key given twice in one object is refused; the
// parsed value keeps only the last, so the reduced records ask for the text's rule back.
constexpr j::ReadOptions kAsText{nullptr, false, true};

Result<void> refuse_repeated(const j::Value& element, std::string_view key) {
  if (element.is_object() && element.as_object().key_was_repeated(key)) {
    return make_error(j::duplicate_field(key));
  }
  return {};
}

Result<void> read_sections(const j::Value& in, std::vector<StoredMusicSection>& out);
Result<void> read_nodes(const j::Value& in, std::vector<StoredMusicNode>& out);

// Reads `T` from the elements of a list, one by one.
template <class T, Result<T> (*Read)(const j::Value&)>
Result<void> read_list(const j::Value& in, std::vector<T>& out) {
  out.clear();
  if (!in.is_array()) return make_error(j::invalid_type(j::describe_value(in), "a sequence"));
  for (const auto& element : in.as_array()) {
    auto item = Read(element);
    if (!item) return std::move(item).take_error();
    out.push_back(std::move(item).value());
  }
  return {};
}

Result<StoredMusicNode> read_node(const j::Value& element) {
  if (const std::string_view kind = numbered_kind(element, node_kinds()); !kind.empty()) {
    StoredMusicNode node;
    node.kind = std::string(kind);
    STORED_TRY(refuse_repeated(element, "kind"));
    STORED_TRY(refuse_repeated(element, "schemaRevision"));
    if (const auto* revision = element.find("schemaRevision")) node.schema_revision = *revision;
    return node;
  }
  const std::string_view kind = positional_kind(element, node_kinds());
  if (kind.empty()) return j::read_value<StoredMusicNode>(element, kAsText);
  StoredMusicNode node;
  node.kind = std::string(kind);
  if (const auto* record = music_record(kind)) {
    if (longer_than_record(element, record, true)) return make_error("trailing characters");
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
  if (!element.is_object()) return make_error(j::invalid_type(j::describe_value(element), "struct StoredMusicSection"));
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
  if (const auto kind = positional_kind(element, section_kinds()); !kind.empty()) {
    record = section_record(kind);
  } else if (element.is_object()) {
    if (const auto* kind = element.find("kind")) record = section_record(tag_word(*kind, section_kinds()));
  }
  if (!record) return read_untagged_section(element);
  if (longer_than_record(element, record, true)) return make_error("trailing characters");

  StoredMusicSection section;
  // A key the kind does not hold is skipped by the book reader, but a newer version may keep an
  // outline there, newer music in it included: it must read as an outline, as the reduced
  // records read it, or the file is one the guard cannot read and the save is refused.
  auto read_key = [&](std::string_view key, auto& out, auto read) -> Result<void> {
    if (element.is_array()) {
      const auto at = position_of(record, key);
      return at && *at < element.size() ? read(element[*at], out) : Result<void>();
    }
    const j::Value* value = element.find(key);
    if (value == nullptr) return {};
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

// Longer than the reduced record's own positional form: the book reader's form of the full record.
template <class Reduced>
bool in_typed_positions(const j::Value& in) {
  return in.is_array() && in.size() > sorvel_json_record(j::Exact<Reduced>{})->count;
}

// The element of a plain record's positional form that holds `key`, when the array has it.
const j::Value* typed_position(const j::Value& array, const j::RecordInfo* record, std::string_view key) {
  const auto at = position_of(record, key);
  return at && *at - 1 < array.size() ? &array[*at - 1] : nullptr;
}

Result<StoredMusicBook> read_stored_box_set_book(const j::Value& element) {
  StoredMusicBook book;
  if (in_typed_positions<StoredMusicBook>(element)) {
    const j::RecordInfo* typed = sorvel_json_record(j::Exact<BoxSetBook>{});
    if (longer_than_record(element, typed, false)) return make_error("trailing characters");
    const auto* sections = typed_position(element, typed, "sections");
    if (sections) STORED_TRY(read_sections(*sections, book.sections));
    return book;
  }
  if (element.is_array()) {
    if (element.size() > 1) return make_error("trailing characters");
    if (element.size() == 1) STORED_TRY(read_sections(element[0], book.sections));
    return book;
  }
  if (!element.is_object()) return make_error(j::invalid_type(j::describe_value(element), "struct StoredMusicBook"));
  if (const auto* sections = element.find("sections")) {
    STORED_TRY(refuse_repeated(element, "sections"));
    STORED_TRY(read_sections(*sections, book.sections));
  }
  return book;
}

Result<Metadata> read_metadata_value(const j::Value& in) {
  if (!in_typed_positions<Metadata>(in)) return j::read_value<Metadata>(in, kAsText);
  const j::RecordInfo* typed = sorvel_json_record(j::Exact<BookMetadata>{});
  if (longer_than_record(in, typed, false)) return make_error("trailing characters");
  Metadata metadata;
  if (const auto* branch = typed_position(in, typed, "experimentalBranch")) {
    auto read = j::read_value<std::optional<ExperimentalBranch>>(*branch, kAsText);
    if (!read) return std::move(read).take_error();
    metadata.experimental_branch = std::move(read).value();
  }
  if (const auto* companion = typed_position(in, typed, "worldCompanion"); companion && !companion->is_null())
    metadata.world_companion = *companion;
  return metadata;
}

}  // namespace

Result<StoredBookView> read_stored_book_as_opened(std::string_view text) {
  auto parsed = j::parse(text);
  if (!parsed) return std::move(parsed).take_error();
  const j::Value& in = *parsed;
  // The reduced book's keys in their order: `id`, `metadata`, `sections`, `boxSetBooks`.
  const bool positional = in.is_array();
  if (!positional && !in.is_object()) return make_error(j::invalid_type(j::describe_value(in), "struct Stored"));
  // A key given twice is refused, as the text of the file is read elsewhere: the parsed value
  // keeps only the last, and the outline given first would go unread.
  if (!positional) {
    for (std::string_view key : {"id", "metadata", "sections", "boxSetBooks"})
      STORED_TRY(refuse_repeated(in, key));
  }
  auto at = [&](std::size_t position, std::string_view key) -> const j::Value* {
    if (positional) return position < in.size() ? &in[position] : nullptr;
    return in.find(key);
  };
  // A whole book in the book reader's positional form holds these at the book's own positions.
  const j::RecordInfo* typed = sorvel_json_record(j::Exact<Book>{});
  const bool typed_book = in_typed_positions<StoredBookView>(in);
  auto at_typed = [&](std::size_t position, std::string_view key) -> const j::Value* {
    return typed_book ? typed_position(in, typed, key) : at(position, key);
  };
  if (positional && !typed_book && in.size() > 4) return make_error("trailing characters");
  if (typed_book && longer_than_record(in, typed, false)) return make_error("trailing characters");
  const j::Value* id = at_typed(0, "id");
  const j::Value* metadata = at_typed(1, "metadata");
  // A short positional view ends before its first or second element: its length is what is wrong.
  const bool short_array = positional && !typed_book;
  if (id == nullptr)
    return make_error(short_array ? j::invalid_length(in.size(), "struct Stored with 4 elements") : j::missing_field("id"));
  if (metadata == nullptr)
    return make_error(short_array ? j::invalid_length(in.size(), "struct Stored with 4 elements")
                                  : j::missing_field("metadata"));
  StoredBookView book;
  auto read_id = j::read_value<std::string>(*id);
  if (!read_id) return std::move(read_id).take_error();
  book.id = std::move(read_id).value();
  auto read_metadata = read_metadata_value(*metadata);
  if (!read_metadata) return std::move(read_metadata).take_error();
  book.metadata = std::move(read_metadata).value();
  if (const j::Value* sections = at_typed(2, "sections")) STORED_TRY(read_sections(*sections, book.sections));
  if (const j::Value* books = at_typed(3, "boxSetBooks"); books && !books->is_null()) {
    std::vector<StoredMusicBook> box_set_books;
    STORED_TRY((read_list<StoredMusicBook, read_stored_box_set_book>(*books, box_set_books)));
    book.box_set_books = std::move(box_set_books);
  }
  return book;
}

}  // namespace sorvel::model
