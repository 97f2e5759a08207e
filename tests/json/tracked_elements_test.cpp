// A positional field given an element reader of the tracked reading: only that reading hands it
// the whole array and the field's position in it; a tagged body keeps the buffered-content rules,
// which read by the tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::testrec::elements {

namespace j = sorvel::json;

struct Marked {
  std::string id;
  std::optional<std::string> note;
  bool operator==(const Marked&) const = default;
};
SORVEL_JSON_RECORD(Marked);
struct MarkedChoice : std::variant<Marked> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(MarkedChoice);

// The element read as text, marked with where it was taken and how long the array is.
Result<std::optional<std::string>> marked_note(const j::Array& elements, std::size_t& next) {
  const std::size_t at = next++;
  auto note = j::read_value<std::optional<std::string>>(elements[at]);
  if (!note) return std::move(note).take_error();
  if (!*note) return std::optional<std::string>{};
  return std::optional<std::string>(**note + "@" + std::to_string(at) + "/" +
                                    std::to_string(elements.size()));
}

constexpr j::TypeOps kNoteOps = j::type_ops_v<std::optional<std::string>>;
constexpr j::NamedReaders kNoteReaders{nullptr, nullptr, nullptr, nullptr,
                                       &j::element_reader<std::optional<std::string>, &marked_note>};
[[maybe_unused]] const bool kNoteNamed = j::read_through(kNoteOps, kNoteReaders);

SORVEL_JSON_RECORD_TABLE(Marked, "Marked", j::RecordOptions{}, j::field<&Marked::id>("id"),
                         j::field<&Marked::note>("note", j::optional_defaulted, {}, &kNoteOps));
SORVEL_JSON_TAGGED_TABLE(MarkedChoice, "MarkedChoice", "kind", "marked");

namespace {

template <class T>
std::string tracked(const char* text) {
  j::UnknownKeyPointers unknown;
  j::ReadOptions options;
  options.unknown_keys = &unknown;
  auto read = j::read_value<T>(j::parse(text).value(), options);
  return read ? j::write_compact(*read) : read.error();
}

template <class T>
std::string intact(const char* text) {
  auto read = j::read_value<T>(j::parse(text).value());
  return read ? j::write_compact(*read) : read.error();
}

TEST(TrackedElements, OnlyTheTrackedPositionalReadingUsesTheElementReader) {
  EXPECT_EQ(tracked<Marked>(R"(["a","x"])"), R"({"id":"a","note":"x@1/2"})");
  EXPECT_EQ(tracked<Marked>(R"(["a",null])"), R"({"id":"a"})");
  EXPECT_EQ(tracked<Marked>(R"(["a"])"), R"({"id":"a"})");
  EXPECT_EQ(tracked<Marked>(R"(["a",7])"), "invalid type: integer `7`, expected a string");
  EXPECT_EQ(tracked<MarkedChoice>(R"(["marked","a","x"])"), R"({"kind":"marked","id":"a","note":"x"})");
  EXPECT_EQ(tracked<Marked>(R"({"id":"a","note":"x"})"), R"({"id":"a","note":"x"})");
  EXPECT_EQ(intact<Marked>(R"(["a","x"])"), R"({"id":"a","note":"x"})");
  auto taken = j::take_value<Marked>(j::parse(R"(["a","x"])").value());
  EXPECT_EQ(taken.value().note, "x");
}

}  // namespace
}  // namespace sorvel::testrec::elements
