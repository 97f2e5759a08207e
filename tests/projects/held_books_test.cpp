// A book opened by its outline: the first chapter comes with it, every other section's blocks
// come later from the book as it was read, and put back together they are the book, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "src/commands/projects/held_books.hpp"

namespace sorvel::commands {
namespace {

std::string fixture_book_text() {
  std::ifstream in(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void in_reading_order(json::Array& sections, std::vector<json::Value*>& out) {
  for (auto& section : sections) {
    out.push_back(&section);
    if (section["kind"].as_string() == "Volume") in_reading_order(section.as_object()["sections"].as_array(), out);
  }
}

struct Outline {
  json::Value answer;
  std::vector<json::Value*> order;
};

// Opened as open_project opens it: read by the outline (the blocks of all but the first chapter
// left in the text), then written and held.
Outline open_outline(const std::string& path, std::string stored) {
  BookText kept;
  auto book = read_book_outline(stored, kept);
  EXPECT_TRUE(book.ok()) << book.error();
  std::string text = "{\"book\":";
  write_outline_and_hold(path, std::move(*book), std::move(kept), text);
  text += '}';
  Outline out{json::parse(text).value(), {}};
  in_reading_order(out.answer.as_object()["book"].as_object()["sections"].as_array(), out.order);
  return out;
}

TEST(HeldBooks, TheOutlineAndTheFetchedSectionsMakeTheBookAsRead) {
  auto book = model::deserialize_book(fixture_book_text());
  ASSERT_TRUE(book.ok()) << book.error();
  Outline outline = open_outline("/books/rich", fixture_book_text());

  // The fixture opens with two front matter sections and a part: its first chapter keeps its
  // blocks, and every other section that has blocks of its own (even none) is left out; parts
  // and volumes have none.
  std::vector<std::uint64_t> unloaded;
  for (const auto& place : outline.answer["unloaded"].as_array()) unloaded.push_back(place.as_uint());
  EXPECT_EQ(unloaded, (std::vector<std::uint64_t>{0, 1, 6, 8, 9, 10, 11}));
  EXPECT_FALSE(outline.answer.as_object().contains("restFrom"));  // a short outline comes whole
  EXPECT_EQ((*outline.order[3])["id"].as_string(), "ch1");
  EXPECT_EQ((*outline.order[3])["nodes"].size(), 19u);
  for (auto place : unloaded) EXPECT_EQ((*outline.order[place])["nodes"].size(), 0u) << place;

  // Fetched in two requests, in any order, and put back: the book byte for byte.
  const std::string held = outline.answer["held"].as_string();
  auto first = held_sections_json("/books/rich", held, {9, 0, 1});
  auto rest = held_sections_json("/books/rich", held, {6, 8, 10, 11});
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(rest.ok()) << rest.error();
  auto put_back = [&](const std::string& text, std::vector<std::uint64_t> places) {
    json::Value lists = json::parse(text).value();
    ASSERT_EQ(lists.size(), places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
      outline.order[places[i]]->as_object().insert_or_assign("nodes", lists[i]);
    }
  };
  put_back(first.value(), {9, 0, 1});
  put_back(rest.value(), {6, 8, 10, 11});
  auto whole = model::deserialize_book_value(outline.answer["book"]);
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(json::write_pretty(*whole), json::write_pretty(*book));
}

// A long outline: the first answer holds the top-level sections up to the binder's first entries
// and the first chapter; the rest, then every section's blocks, make the book as read.
TEST(HeldBooks, ALongOutlineComesInTwoAndMakesTheBookAsRead) {
  const json::Value fixture = json::parse(fixture_book_text()).value();
  const json::Array& sections = fixture["sections"].as_array();  // 10 top-level, 15 entries
  json::Value front_matter;
  for (const auto& s : sections) if (s["kind"].as_string() == "front_matter") front_matter = s;
  struct Case {
    const char* what;
    json::Array outline;
    std::uint64_t rest_from;
  };
  std::vector<Case> cases(2);
  cases[0].what = "the fixture's outline 40 times: 20 times make the first 300 entries";
  for (int i = 0; i < 40; ++i) cases[0].outline.insert(cases[0].outline.end(), sections.begin(), sections.end());
  cases[0].rest_from = 200;
  cases[1].what = "400 front matter sections before the first chapter: the first answer reaches it";
  cases[1].outline.assign(400, front_matter);
  cases[1].outline.insert(cases[1].outline.end(), sections.begin(), sections.end());
  cases[1].rest_from = 404;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    json::Value stored = fixture;
    stored.as_object().insert_or_assign("sections", json::Value(c.outline));
    const std::string text = json::write_pretty(stored);
    auto book = model::deserialize_book(text);
    ASSERT_TRUE(book.ok()) << book.error();
    Outline outline = open_outline("/books/long", text);
    ASSERT_EQ(outline.answer["restFrom"].as_uint(), c.rest_from);
    auto& shown = outline.answer.as_object()["book"].as_object()["sections"].as_array();
    ASSERT_EQ(shown.size(), c.rest_from);

    const std::string held = outline.answer["held"].as_string();
    auto rest = held_rest_json("/books/long", held);
    ASSERT_TRUE(rest.ok()) << rest.error();
    json::Value later = json::parse(rest.value()).value();
    for (auto& section : later.as_array()) shown.push_back(std::move(section));
    outline.order.clear();
    in_reading_order(shown, outline.order);
    std::vector<std::uint64_t> places;
    for (const auto& place : outline.answer["unloaded"].as_array()) {
      places.push_back(place.as_uint());
      EXPECT_EQ((*outline.order[places.back()])["nodes"].size(), 0u) << places.back();
    }
    auto blocks = held_sections_json("/books/long", held, places);
    ASSERT_TRUE(blocks.ok()) << blocks.error();
    json::Value lists = json::parse(blocks.value()).value();
    for (std::size_t i = 0; i < places.size(); ++i) outline.order[places[i]]->as_object().insert_or_assign("nodes", lists[i]);
    auto whole = model::deserialize_book_value(outline.answer["book"]);
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(json::write_pretty(*whole), json::write_pretty(*book));
  }
  EXPECT_FALSE(held_rest_json("/books/other", "no such key").ok());
}

TEST(HeldBooks, RefusesWhatItDoesNotHold) {
  auto book = model::deserialize_book(fixture_book_text());
  ASSERT_TRUE(book.ok()) << book.error();
  const std::string held = open_outline("/books/a", fixture_book_text()).answer["held"].as_string();
  const std::string gone = "The book's other chapters are no longer held; the book is read again.";
  struct Case {
    std::string path, key;
    std::vector<std::uint64_t> places;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"/books/a", held, {2}, "No section with text at place 2 of the book."},       // a part
      {"/books/a", held, {99}, "No section with text at place 99 of the book."},     // past the end
      {"/books/b", held, {0}, gone},                                               // another book's key
      {"/books/a", "not-a-key", {0}, gone},
  };
  for (const auto& c : cases) {
    auto answer = held_sections_json(c.path, c.key, c.places);
    ASSERT_FALSE(answer.ok()) << c.path << " " << c.key;
    EXPECT_EQ(answer.error(), c.error);
  }
  // Only the last few books opened are held.
  for (int i = 0; i < 3; ++i) open_outline("/books/later", fixture_book_text());
  auto dropped = held_sections_json("/books/a", held, {0});
  ASSERT_FALSE(dropped.ok());
  EXPECT_EQ(dropped.error(), gone);
}

// The outline reading walks only the text's shape; a text it does not follow is parsed whole (with
// the whole parse's own verdict), and a damaged block left in the text is refused when fetched.
TEST(HeldBooks, TheOutlineReadingFallsBackToTheWholeParseAndChecksBlocksWhenFetched) {
  const std::string text = fixture_book_text();
  const auto whole = [](std::string t) { return model::deserialize_book(t); };
  // Texts the walk does not follow: each reads exactly as the whole parse reads it.
  const std::string sections_key = "\"sections\":";
  const std::size_t at = text.find(sections_key);
  ASSERT_NE(at, std::string::npos);
  const std::vector<std::string> odd = {
      "", "[]", "{}", "{\"sections\":{}}", "{\"sections\":[{\"nodes\":[1,2}]}",
      text.substr(0, text.size() / 2),                                     // cut short
      text.substr(0, at) + sections_key + "[]," + text.substr(at),         // a repeated key
  };
  for (const std::string& t : odd) {
    BookText kept;
    std::string copy = t;
    auto read = read_book_outline(copy, kept);
    auto expected = whole(t);
    ASSERT_EQ(read.ok(), expected.ok()) << t.substr(0, 80);
    if (!read.ok()) EXPECT_EQ(read.error(), expected.error());
    else EXPECT_EQ(json::write_pretty(*read), json::write_pretty(*expected));
    EXPECT_FALSE(kept.text);
  }

  // A block that is not a block, in a section the outline leaves unread: the book opens, and the
  // section is refused when the room asks for it.
  const std::string last_nodes = "\"nodes\": [";
  const std::size_t last = text.rfind(last_nodes, text.find("\"activeStyleProfileId\""));  // the book's last section
  ASSERT_NE(last, std::string::npos);
  std::string damaged = text.substr(0, last + last_nodes.size()) + "{\"kind\": \"no-such-kind\"}," +
                        text.substr(last + last_nodes.size());
  ASSERT_FALSE(whole(damaged).ok());
  Outline outline = open_outline("/books/damaged", damaged);
  const auto unloaded = outline.answer["unloaded"].as_array();
  const std::string held = outline.answer["held"].as_string();
  std::size_t refused = 0;
  for (const auto& place : unloaded) {
    auto answer = held_sections_json("/books/damaged", held, {place.as_uint()});
    if (!answer.ok()) {
      ++refused;
      EXPECT_NE(answer.error().find("could not be read"), std::string::npos) << answer.error();
    }
  }
  EXPECT_EQ(refused, 1u);
}

// A block in a section the outline leaves unread is read, when fetched, as the whole parse reads
// it: buffered inside its section, where its `kind` may be the kind's number and may come last.
TEST(HeldBooks, FetchedBlocksAreReadAsTheirSectionReadsThem) {
  const std::string text = fixture_book_text();
  const std::string last_nodes = "\"nodes\": [";
  const std::size_t last = text.rfind(last_nodes, text.find("\"activeStyleProfileId\""));
  ASSERT_NE(last, std::string::npos);
  const std::string rest = text.substr(last + last_nodes.size());
  const bool empty = rest.find_first_not_of(" \n") == rest.find(']');
  const std::string blocks =
      R"({"kind": 3, "id": "by-number", "runs": []}, {"id": "tag-last", "runs": [], "kind": 3})";
  const std::string edited = text.substr(0, last + last_nodes.size()) + blocks + (empty ? "" : ",") + rest;
  auto book = model::deserialize_book(edited);
  ASSERT_TRUE(book.ok()) << book.error();

  Outline outline = open_outline("/books/numbered", edited);
  const std::string held = outline.answer["held"].as_string();
  std::vector<std::uint64_t> places;
  for (const auto& place : outline.answer["unloaded"].as_array()) places.push_back(place.as_uint());
  auto fetched = held_sections_json("/books/numbered", held, places);
  ASSERT_TRUE(fetched.ok()) << fetched.error();
  json::Value lists = json::parse(fetched.value()).value();
  for (std::size_t i = 0; i < places.size(); ++i)
    outline.order[places[i]]->as_object().insert_or_assign("nodes", lists[i]);
  auto whole = model::deserialize_book_value(outline.answer["book"]);
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(json::write_pretty(*whole), json::write_pretty(*book));
}

}  // namespace
}  // namespace sorvel::commands
