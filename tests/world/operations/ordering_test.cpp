// The ordering and lookup rules of World operations and exports, each driven through a stable
// sort or a lookup the way its caller uses it.
#include "src/domain/world/operations/ordering.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <string>
#include <vector>

#include "src/domain/world/operations/path_orderings.hpp"

namespace sorvel::domain {
namespace {

// Sorts with std::stable_sort, so items a rule treats as equal stay in input order and the
// expected lists can show where a rule stops deciding. The list is taken by value, which leaves
// the caller's copy as it was. The router's rule runs through a priority queue instead, and the
// owner, name and floor rules are plain lookups without sorting.
template <class T, class Less>
std::vector<T> sorted(std::vector<T> items, Less less) {
  std::stable_sort(items.begin(), items.end(), less);
  return items;
}

TEST(WorldOrdering, TheRouterExpandsTheCheapestThenTheFurthestThenTheEarliestStep) {
  auto step = [](double f, double g, std::uint64_t seq) {
    RouteStep s;
    s.f = f;
    s.g = g;
    s.sequence = seq;
    return s;
  };
  // A priority queue pops its greatest element: order by the inverse.
  auto later = [](const RouteStep& a, const RouteStep& b) { return route_queue_order(b, a); };
  std::priority_queue<RouteStep, std::vector<RouteStep>, decltype(later)> queue(later);
  // The sequence is both the last sort key and the label read back below. Among the three steps
  // with f = 4, those with g = 3 leave as 2 then 3, and step 1 with g = 1 follows.
  for (const RouteStep& s :
       {step(5, 1, 0), step(4, 1, 1), step(4, 3, 2), step(4, 3, 3), step(-0.0, 0, 4), step(0.0, 0, 5)}) {
    queue.push(s);
  }
  std::vector<std::uint64_t> popped;
  for (; !queue.empty(); queue.pop()) popped.push_back(queue.top().sequence);
  // -0 before +0 by the total order; equal f: larger g first; equal f and g: pushed first.
  EXPECT_EQ(popped, (std::vector<std::uint64_t>{4, 5, 2, 3, 1, 0}));
}

TEST(WorldOrdering, LargerGroupsAreDrawnFirstAndEqualAreasKeepTheirOrder) {
  // The last two numbers are the sides: "big" covers 100, "small" and "same" 4 each, "flat" 0. The
  // tied pair therefore stays as given, and "flat" moves from first to last.
  const std::map<std::string, GroupBox> boxes = {
      {"small", {0, 0, 2, 2}}, {"big", {0, 0, 10, 10}}, {"flat", {0, 0, 5, 0}}, {"same", {9, 9, 1, 4}}};
  auto order =
      sorted(std::vector<std::string>{"flat", "small", "same", "big"},
             [&](const std::string& a, const std::string& b) { return larger_group_first(boxes, a, b); });
  EXPECT_EQ(order, (std::vector<std::string>{"big", "small", "same", "flat"}));
}

TEST(WorldOrdering, HistoryByPreparedTimeThenId) {
  auto rec = [](std::string id, std::string at) {
    EntryChangeHistoryRecord r;
    r.id = std::move(id);
    r.prepared_at = std::move(at);
    return r;
  };
  // This rule runs oldest first with ids ascending: "z" leads on its earlier month although its id
  // is the largest.
  auto order = sorted(std::vector{rec("b", "2026-02"), rec("z", "2026-01"), rec("a", "2026-02")},
                      entry_change_history_order);
  std::vector<std::string> ids;
  for (const auto& r : order) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"z", "a", "b"}));
}

// Removing from the highest index down keeps the remaining indexes valid: taking out entities/9
// first would move item 10 into its place. Indexes compare as numbers, so 10 goes before 9. The
// parent is compared before the index, in descending order, which puts a/c/1 ahead of a/b/3.
TEST(WorldOrdering, DeletionPathsGoFromTheHighestIndexDown) {
  const struct {
    std::vector<std::string_view> paths;
    std::vector<std::string_view> processed;
  } cases[] = {
      {{"layout", "entities/x", "entities/9", "entities/10"},
       {"entities/10", "entities/9", "entities/x", "layout"}},
      {{"a/b/3", "a/c/1"}, {"a/c/1", "a/b/3"}},
      // "+2" is the index 2; a bare "+", an empty last part and "-1" have a key but no index.
      {{"l/+", "l/-1", "l/", "l/1", "l/+2"}, {"l/+2", "l/1", "l/+", "l/-1", "l/"}},
      // Past 64 bits is no index; paths without a key keep their order at the end.
      {{"z", "l/99999999999999999999", "y", "l/0"}, {"l/0", "l/99999999999999999999", "z", "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(sorted(c.paths, compare_reference_paths_for_removal), c.processed);
}

TEST(WorldOrdering, OwnerLookupsMatchOwnerAndPathExactly) {
  const std::vector<OwningManuscript> manuscripts = {
      {"book", "/a", {"e1"}}, {"book", "/A", {}}, {"series", "/a", {"e2"}}, {"book", "/a", {"e3"}}};
  EXPECT_EQ(next_matching_entry(manuscripts, "book", "/a"), 0u);
  // The last argument is the position to search from. Starting at 1 skips the match at 0 and finds
  // the one at 3; starting at 4, the size of the list, is allowed and finds nothing.
  EXPECT_EQ(next_matching_entry(manuscripts, "book", "/a", 1), 3u);
  EXPECT_EQ(next_matching_entry(manuscripts, "book", "/a", 4), std::nullopt);
  EXPECT_FALSE(has_owning_manuscript(manuscripts, "Book", "/a"));
  EXPECT_TRUE(has_owning_manuscript(manuscripts, "series", "/a"));

  const std::vector<SourceRevision> files = {
      {"book", "/a ", "d0"}, {"book", "/a", "d1"}, {"book", "/a", "d2"}};
  // The assertion ends the test on null, before the next line dereferences the result. The path
  // with a trailing space is a different path, and of the two equal ones the first is returned.
  ASSERT_NE(find_owner_file(files, "book", "/a"), nullptr);
  EXPECT_EQ(find_owner_file(files, "book", "/a")->revision, "d1");
  EXPECT_EQ(find_owner_file(files, "book", "/b"), nullptr);

  // One owned id in the batch is enough: "e3" belongs to the last manuscript, while "x" belongs to
  // none.
  EXPECT_TRUE(batch_ids_referenced(manuscripts, {"e3", "x"}));
  EXPECT_FALSE(batch_ids_referenced(manuscripts, {"E3"}));
  EXPECT_FALSE(batch_ids_referenced({}, {"e1"}));
}

TEST(WorldOrdering, NameAndFloorTests) {
  EXPECT_TRUE(has_world_entry({"maps", "world"}));
  EXPECT_FALSE(has_world_entry({"World", "worlds", " world"}));
  EXPECT_FALSE(has_world_entry({}));
  std::string name;
  for (int i = 0; i < 512; ++i) name += "\xC3\xA9";  // 512 characters, 1024 bytes
  // This length is the longest accepted. One more byte is refused, and a single such name among
  // good ones is enough.
  EXPECT_FALSE(has_overlong_floor_name({name}));
  EXPECT_TRUE(has_overlong_floor_name({"ok", name + "x"}));
}

TEST(WorldOrdering, IndexEntriesByLowerCasedHeadingThenStoredThenSubheading) {
  // By raw bytes "Rome" would precede "apple", as capitals sort below small letters; lower-casing
  // puts it after "banana". "Apple" and "apple" then tie, and the stored spelling decides. A
  // missing subheading comes before a present one.
  auto order = sorted(std::vector<IndexEntryKey>{{"banana", {}},
                                                 {"apple", {}},
                                                 {"Rome", std::string("history")},
                                                 {"Apple", {}},
                                                 {"Rome", {}},
                                                 {"Rome", std::string("Army")},
                                                 {"\xC3\x89popee", {}},
                                                 {"\xC3\xA9popee", {}}},
                      index_entry_order);
  std::vector<std::string> texts;
  for (const auto& e : order) texts.push_back(e.heading + (e.subheading ? "/" + *e.subheading : ""));
  EXPECT_EQ(texts, (std::vector<std::string>{"Apple", "apple", "banana", "Rome", "Rome/Army", "Rome/history",
                                             "\xC3\x89popee", "\xC3\xA9popee"}));
}

TEST(WorldOrdering, PrintRiskFindingsByPageThenKindName) {
  using K = PrintRiskCheck;
  // The page outranks the kind: page 2 leads with Orphan, although Bleed on page 3 is
  // alphabetically earlier.
  auto order = sorted(std::vector<PrintRiskKey>{{3, K::widow},
                                                {3, K::bleed},
                                                {2, K::orphan},
                                                {3, K::safe_margin},
                                                {3, K::gutter_creep},
                                                {3, K::image_dpi}},
                      print_risk_order);
  std::vector<std::string> names;
  for (const auto& f : order)
    names.push_back(std::to_string(f.page) + std::string(print_risk_check_name(f.kind)));
  EXPECT_EQ(names, (std::vector<std::string>{"2Orphan", "3Bleed", "3GutterCreep", "3ImageDpi", "3SafeMargin",
                                             "3Widow"}));
}

TEST(WorldOrdering, FontCandidatesByMatchFamilyStyleThenPath) {
  EXPECT_EQ(normalize_font_family_name("Open Sans"), "opensans");
  EXPECT_EQ(normalize_font_family_name("open-sans"), "opensans");
  // Spaces and the dash are dropped, while the two CJK characters and the digit stay. The expected
  // text is split before "2" because a hex escape would otherwise take that digit in.
  EXPECT_EQ(normalize_font_family_name("Noto Sans CJK JP \xE2\x80\x94 \xE6\x98\x8E\xE6\x9C\x9D 2"),
            "notosanscjkjp\xE6\x98\x8E\xE6\x9C\x9D"
            "2");
  const FontRequest request{"opensans", "gelasio"};
  const std::vector<FontCandidate> faces = {
      {"Gelasio", "normal", "normal", "/g.ttf"},     {"Open Sans", "bold", "italic", "/osbi.ttf"},
      {"Open Sans", "normal", "italic", "/osi.ttf"}, {"Open Sans", "bold", "normal", "/osb.ttf"},
      {"Zilla", "normal", "normal", "/z.ttf"},       {"Alegreya", "normal", "normal", "/a.ttf"},
      {"Open Sans", "normal", "normal", "/os2.ttf"}, {"open-sans", "normal", "normal", "/os1.ttf"}};
  // Faces of the first requested family lead, then the second, then the others by family name.
  // Within Open Sans the slant counts before the weight, so upright bold precedes regular italic.
  // "Open Sans" and "open-sans" count as one family, which leaves os1 and os2 to their paths.
  auto order = sorted(faces, [&](const FontCandidate& a, const FontCandidate& b) {
    return font_candidate_order(request, a, b);
  });
  std::vector<std::string> paths;
  for (const auto& f : order) paths.push_back(f.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/os1.ttf", "/os2.ttf", "/osb.ttf", "/osi.ttf", "/osbi.ttf",
                                             "/g.ttf", "/a.ttf", "/z.ttf"}));
}

}  // namespace
}  // namespace sorvel::domain
