// The depth orders of paths, on the cases that decide them.
#include "src/domain/world/operations/path_orderings.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "json/text.hpp"
#include "src/domain/world/operations/ordering.hpp"

namespace sorvel::domain {
namespace {

// Checks the slash count that serves as a path's depth, the two folder orders built on it, and the
// removal order of reference paths together with the key it reads from each path. Stable sorts
// make ties visible, since paths a rule holds equal stay as given.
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
  // Deepest first is not the shallow order reversed: a/b and x/y both have depth 1 and keep their
  // input order in both lists.
  std::vector<FolderKey> folders{{"x", "a/b/c"}, {"y", "a"}, {"x", "a/b"}, {"z", "x/y"}};
  std::stable_sort(folders.begin(), folders.end(), compare_paths_deepest_first);
  std::vector<std::string> deep;
  for (const auto& f : folders) deep.push_back(f.path);
  EXPECT_EQ(deep, (std::vector<std::string>{"a/b/c", "a/b", "x/y", "a"}));
}

TEST(PathOrderings, ReferencePathsAreRemovedInnermostAndHighestIndexFirst) {
  // The parent /a/b goes before /a, so inner items are removed before the list holding them. Under
  // /a come indexes 10, 3 and 2, then "x" and "y", which have none.
  std::vector<std::string> paths{"/a/x", "b", "/a/2", "/a/10", "/a/b/0", "/a/y", "/a/+3"};
  std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    return compare_reference_paths_for_removal(a, b);
  });
  EXPECT_EQ(paths, (std::vector<std::string>{"/a/b/0", "/a/10", "/a/+3", "/a/2", "/a/x", "/a/y", "b"}));
  // 18446744073709551615 is the largest 64-bit index; one more counts as no index. "7" and "007"
  // are the same index and keep their order.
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
  // The last slash splits the path, so "/" has a key with an empty parent and "none" has no key.
  // One leading plus is accepted; a second plus or a trailing space leaves the key without an
  // index.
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
}

}  // namespace
}  // namespace sorvel::domain
