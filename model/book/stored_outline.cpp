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

// The element of a positional form that holds `key`: the kind comes first, then the fields.
std::optional<std::size_t> position_of(const j::RecordInfo* record, std::string_view key) {
  for (std::uint32_t i = 0; i < record->count; ++i) {
    if (record->fields[i].key == key) return i + 1;
  }
  return std::nullopt;
}

// The kind a tag names. Inside a section's content the book reader also takes a tag given as the
// kind's number in declared order, so the guard reads it as that kind's word.
std::optional<std::string_view> tag_word(const j::Value& tag, const j::TaggedInfo& kinds) {
  if (tag.is_string()) return tag.as_string();
  if (tag.kind() == j::Kind::UInt && tag.as_uint() < kinds.count) return kinds.words[tag.as_uint()];
  return std::nullopt;
}

// The kind that opens a positional element, or that a keyed element's "kind" names.
std::optional<std::string_view> element_kind(const j::Value& element, const j::TaggedInfo& kinds) {
  if (element.is_array()) {
    if (element.size() == 0) return std::nullopt;
    return tag_word(element[0], kinds);
  }
  if (element.is_object()) {
    if (const auto* tag = element.find("kind")) return tag_word(*tag, kinds);
  }
  return std::nullopt;
}

template <class T>
Result<void> not_a_sequence(const j::Value& in) {
  auto refused = j::read_value<std::vector<T>>(in);
  if (refused) return {};
  return std::move(refused).take_error();
}

// Each element of a list read in order by `read_one`; the first failing element ends the list.
template <class T, class ReadOne>
Result<void> read_each(const j::Value& in, std::vector<T>& out, ReadOne read_one) {
  out.clear();
  if (!in.is_array()) return not_a_sequence<T>(in);
  out.reserve(in.size());
  for (const auto& element : in.as_array()) {
    auto one = read_one(element);
    if (!one) return std::move(one).take_error();
    out.push_back(std::move(one).value());
  }
  return {};
}

template <class T>
j::Value values_of(const std::vector<T>& in) {
  j::Array out;
  out.reserve(in.size());
  for (const auto& item : in) out.push_back(j::to_value(item));
  return out;
}

Result<StoredMusicNode> read_node(const j::Value& element) {
  const auto kind = element_kind(element, *sorvel_json_tagged(j::Exact<ContentNode>{}));
  // A keyed block that names its kind by a word is the reduced record's own.
  if (!kind || (element.is_object() && element.find("kind")->is_string()))
    return j::read_value<StoredMusicNode>(element);
  StoredMusicNode node;
  node.kind = std::string(*kind);
  if (element.is_object()) {
    if (const auto* revision = element.find("schemaRevision")) node.schema_revision = *revision;
  } else if (const auto* record = music_record(*kind)) {
    const auto at = position_of(record, "schemaRevision");
    if (at && *at < element.size()) node.schema_revision = element[*at];
  }
  return node;
}

Result<StoredMusicSection> read_section(const j::Value& element) {
  const auto kind = element_kind(element, *sorvel_json_tagged(j::Exact<Section>{}));
  const j::RecordInfo* record = kind ? section_record(*kind) : nullptr;
  if (!record) return j::read_value<StoredMusicSection>(element);

  StoredMusicSection section;
  auto take = [&](std::string_view key) -> const j::Value* {
    if (element.is_object()) return holds_key(record, key) ? element.find(key) : nullptr;
    const auto at = position_of(record, key);
    return at && *at < element.size() ? &element[*at] : nullptr;
  };
  if (const auto* sections = take("sections")) {
    if (auto read = read_stored_sections(*sections, section.sections); !read)
      return std::move(read).take_error();
  }
  if (const auto* nodes = take("nodes")) {
    if (auto read = read_stored_nodes(*nodes, section.nodes); !read) return std::move(read).take_error();
  }
  return section;
}

}  // namespace

Result<void> read_stored_sections(const j::Value& in, std::vector<StoredMusicSection>& out) {
  return read_each(in, out, read_section);
}

Result<void> read_stored_nodes(const j::Value& in, std::vector<StoredMusicNode>& out) {
  return read_each(in, out, read_node);
}

j::Value write_stored_sections(const std::vector<StoredMusicSection>& in) { return values_of(in); }

j::Value write_stored_nodes(const std::vector<StoredMusicNode>& in) { return values_of(in); }

namespace {

// The element of a plain record's positional form that holds `key`, when the array has it.
const j::Value* typed_position(const j::Value& array, const j::RecordInfo* record, std::string_view key) {
  const auto at = position_of(record, key);
  return at && *at - 1 < array.size() ? &array[*at - 1] : nullptr;
}

// Longer than the reduced record's own positional form: the book reader's form of the full record.
template <class Reduced>
bool in_typed_positions(const j::Value& in) {
  return in.is_array() && in.size() > sorvel_json_record(j::Exact<Reduced>{})->count;
}

Result<StoredMusicBook> read_box_set_book(const j::Value& element) {
  if (!in_typed_positions<StoredMusicBook>(element)) return j::read_value<StoredMusicBook>(element);
  StoredMusicBook book;
  if (const auto* sections =
          typed_position(element, sorvel_json_record(j::Exact<BoxSetBook>{}), "sections")) {
    if (auto read = read_stored_sections(*sections, book.sections); !read)
      return std::move(read).take_error();
  }
  return book;
}

}  // namespace

Result<void> read_stored_metadata(const j::Value& in, StoredMetadata& out) {
  if (!in_typed_positions<StoredMetadata>(in)) {
    auto read = j::read_value<StoredMetadata>(in);
    if (!read) return std::move(read).take_error();
    out = std::move(read).value();
    return {};
  }
  const j::RecordInfo* typed = sorvel_json_record(j::Exact<BookMetadata>{});
  out = {};
  if (const auto* branch = typed_position(in, typed, "experimentalBranch")) {
    auto read = j::read_value<std::optional<ExperimentalBranch>>(*branch);
    if (!read) return std::move(read).take_error();
    out.experimental_branch = std::move(read).value();
  }
  if (const auto* companion = typed_position(in, typed, "worldCompanion"); companion && !companion->is_null())
    out.world_companion = *companion;
  return {};
}

j::Value write_stored_metadata(const StoredMetadata& in) { return j::to_value(in); }

Result<void> read_stored_box_set_books(const j::Value& in, std::optional<std::vector<StoredMusicBook>>& out) {
  out.reset();
  if (in.is_null()) return {};
  std::vector<StoredMusicBook> books;
  if (auto read = read_each(in, books, read_box_set_book); !read) return read;
  out = std::move(books);
  return {};
}

j::Value write_stored_box_set_books(const std::optional<std::vector<StoredMusicBook>>& in) {
  return in ? values_of(*in) : j::Value();
}

std::optional<Result<StoredBook>> read_stored_positional_book(const j::Value& in) {
  if (!in_typed_positions<StoredBook>(in)) return std::nullopt;
  const j::RecordInfo* typed = sorvel_json_record(j::Exact<Book>{});
  StoredBook book;
  // The book reader has already refused a book without these; the guard needs only their values.
  if (const auto* id = typed_position(in, typed, "id"); id && id->is_string()) book.id = id->as_string();
  if (const auto* metadata = typed_position(in, typed, "metadata")) {
    if (auto read = read_stored_metadata(*metadata, book.metadata); !read)
      return Result<StoredBook>(std::move(read).take_error());
  }
  if (const auto* sections = typed_position(in, typed, "sections")) {
    if (auto read = read_stored_sections(*sections, book.sections); !read)
      return Result<StoredBook>(std::move(read).take_error());
  }
  if (const auto* boxes = typed_position(in, typed, "boxSetBooks")) {
    if (auto read = read_stored_box_set_books(*boxes, book.box_set_books); !read)
      return Result<StoredBook>(std::move(read).take_error());
  }
  return Result<StoredBook>(std::move(book));
}

}  // namespace sorvel::model
