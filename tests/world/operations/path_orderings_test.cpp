// The depth orders of paths and the report of entry references, on the cases that decide them.
#include "src/domain/world/operations/path_orderings.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "json/text.hpp"
#include "src/domain/world/operations/entry_reference_report.hpp"
#include "src/domain/world/operations/ordering.hpp"

namespace sorvel::domain {
namespace {

TEST(PathOrderings, DepthCountsEverySlashAndOrdersStably) {
  EXPECT_EQ(path_depth(""), 0u);
  EXPECT_EQ(path_depth("a"), 0u);
  EXPECT_EQ(path_depth("a/"), 1u);
  EXPECT_EQ(path_depth("a//b"), 2u);
  EXPECT_EQ(path_depth("/a"), 1u);
  EXPECT_EQ(path_depth("a\\b"), 0u);
  std::vector<DirectoryChange> changes{{"x", "a/b/c"}, {"y", "a"}, {"x", "a/b"}, {"z", "x/y"}};
  std::stable_sort(changes.begin(), changes.end(), compare_paths_shallow_first);
  std::vector<std::string> shallow;
  for (const auto& c : changes) shallow.push_back(c.path);
  EXPECT_EQ(shallow, (std::vector<std::string>{"a", "a/b", "x/y", "a/b/c"}));
  std::vector<FolderKey> folders{{"x", "a/b/c"}, {"y", "a"}, {"x", "a/b"}, {"z", "x/y"}};
  std::stable_sort(folders.begin(), folders.end(), compare_paths_deepest_first);
  std::vector<std::string> deep;
  for (const auto& f : folders) deep.push_back(f.path);
  EXPECT_EQ(deep, (std::vector<std::string>{"a/b/c", "a/b", "x/y", "a"}));
}

TEST(PathOrderings, ReferencePathsAreRemovedInnermostAndHighestIndexFirst) {
  std::vector<std::string> paths{"/a/x", "b", "/a/2", "/a/10", "/a/b/0", "/a/y", "/a/+3"};
  std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    return compare_reference_paths_for_removal(a, b);
  });
  EXPECT_EQ(paths, (std::vector<std::string>{"/a/b/0", "/a/10", "/a/+3", "/a/2", "/a/x", "/a/y", "b"}));
  std::vector<std::string> odd{"/p/-1", "/p/7", "/p/", "/p/18446744073709551616", "/p/18446744073709551615",
                               "/p/007"};
  std::stable_sort(odd.begin(), odd.end(), [](const std::string& a, const std::string& b) {
    return compare_reference_paths_for_removal(a, b);
  });
  EXPECT_EQ(odd, (std::vector<std::string>{"/p/18446744073709551615", "/p/7", "/p/007", "/p/-1", "/p/",
                                           "/p/18446744073709551616"}));
}

TEST(PathOrderings, TheRemovalKeyReadsTheParentAndAnUnsignedIndex) {
  struct Case {
    const char* path;
    bool present;
    const char* parent;
    std::optional<std::uint64_t> index;
  };
  for (const Case& c :
       {Case{"none", false, "", {}}, Case{"/", true, "", {}}, Case{"a/+", true, "a", {}},
        Case{"a/++1", true, "a", {}}, Case{"a/+01", true, "a", 1}, Case{"a/1 ", true, "a", {}},
        Case{"/w/archivedEntityIds/3", true, "/w/archivedEntityIds", 3}}) {
    const auto key = reference_removal_key(c.path);
    ASSERT_EQ(key.has_value(), c.present) << c.path;
    if (!key) continue;
    EXPECT_EQ(key->parent, c.parent) << c.path;
    EXPECT_EQ(key->index, c.index) << c.path;
  }
  // The entry deletion's own order is this one.
  EXPECT_EQ(deletion_path_order("/a/2", "/a/10"), compare_reference_paths_for_removal("/a/2", "/a/10"));
}

TEST(EntryReferenceReport, CountsMissingAndAmbiguousReferencesWithinTheRowLimit) {
  std::string world = R"({"entities":[)";
  for (int i = 0; i < 25; ++i)
    world += std::string(i ? "," : "") + R"({"id":"many","name":"N)" + std::to_string(i) + R"("})";
  world += R"(,{"id":"one","name":")" + std::string(300, 'x') + R"("},{"id":"nameless","name":5}]})";
  auto value = json::parse(world);
  ASSERT_TRUE(value);
  auto scan = start_entry_reference_scan(*value, 3);
  std::vector<std::string> visited;
  scan.visitor = [&](std::string_view path, std::string_view) { visited.emplace_back(path); };
  auto member = json::parse(R"({"a/b~c":"one","empty":"","number":5,"gone":"zed","blank":"  "})");
  record_entry_reference_member(scan, *member, "/entities/0/fields", "a/b~c", false);
  record_entry_reference_member(scan, *member, "/x", "empty", true);
  record_entry_reference_member(scan, *member, "/x", "number", false);
  record_entry_reference_at(scan, "/events/0/entities/0", "many");
  record_entry_reference_member(scan, *member, "/x", "blank", false);
  record_entry_reference_member(scan, *member, "/x", "gone", false);
  record_entry_reference_member(scan, *member, "/x", "empty", false);
  const auto& r = scan.report;
  EXPECT_EQ(r.total, 5u);
  EXPECT_EQ(r.missing, 3u);
  EXPECT_EQ(r.ambiguous, 1u);
  ASSERT_EQ(r.rows.size(), 3u);
  EXPECT_EQ(r.rows[0].path, "/entities/0/fields/a~1b~0c");
  EXPECT_EQ(r.rows[0].targets[0].name.size(), 240u);
  EXPECT_EQ(r.rows[1].target_count, 25u);
  EXPECT_EQ(r.rows[1].targets.size(), 20u);
  EXPECT_EQ(r.rows[1].targets[19].path, "/entities/19");
  EXPECT_EQ(r.rows[2].target_count, 0u);
  EXPECT_EQ(visited.size(), 5u);
  EXPECT_TRUE(
      entry_reference_report_json(r).starts_with(R"({"total":5,"missing":3,"ambiguous":1,"rows":[{"path":)"));
}

// An id of Unicode white space only is blank: a missing reference with no targets, even when an
// entry carries that very id.
TEST(EntryReferenceReport, AnIdOfUnicodeWhiteSpaceIsBlank) {
  auto world = json::parse("{\"entities\":[{\"id\":\"\u3000\",\"name\":\"Wide\"}]}");
  ASSERT_TRUE(world);
  auto scan = start_entry_reference_scan(*world, 10);
  record_entry_reference_at(scan, "/events/0/entities/0", "\u3000");
  EXPECT_EQ(scan.report.missing, 1u);
  ASSERT_EQ(scan.report.rows.size(), 1u);
  EXPECT_EQ(scan.report.rows[0].target_count, 0u);
  EXPECT_TRUE(scan.report.rows[0].targets.empty());
}

}  // namespace
}  // namespace sorvel::domain
