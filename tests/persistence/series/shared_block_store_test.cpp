// Shared blocks: the content hash, promoting, pushing, detaching and synchronising linked
// back-matter sections, and changes of the block list made at the same time by two processes.
#include "src/persistence/series/shared_block_store.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "json/text.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

// Takes a JSON array, which is why callers put brackets around the paragraphs they join.
std::vector<model::ContentNode> nodes(const std::string& text) {
  return json::read_text<std::vector<model::ContentNode>>(text).value();
}

// The id and text go into the JSON as they are, so neither may hold a quote, a backslash or a
// control character.
std::string paragraph(const std::string& id, const std::string& text) {
  return R"({"kind":"paragraph","id":")" + id + R"(","runs":[{"text":")" + text + R"("}]})";
}

// A chapter, then a volume holding the newsletter page, then an "About the author" page.
std::string sections_with_back_matter(const std::string& newsletter, const std::string& about) {
  // Both arguments land between the brackets of a nodes list, so an empty string gives a page
  // without content. The ids c1, v1, news and about are the same in every book built here, and the
  // about page has no title.
  return R"([{"kind":"chapter","id":"c1","title":"One","labels":[],"nodes":[]},)"
         R"({"kind":"Volume","id":"v1","title":"Book One","sections":[)"
         R"({"kind":"back_matter","id":"news","role":"newsletter","title":"Stay in touch","nodes":[)" +
         newsletter +
         R"(]}]},)"
         R"({"kind":"back_matter","id":"about","role":"about_author","nodes":[)" +
         about + "]}]";
}

class SharedBlocks : public testing::ProjectTest {
 protected:
  fs::path blocks() const { return root() / "home" / ".sorvel" / "shared-blocks.json"; }
  // Starts from the fixture's book, replaces its title and sections, and creates a real project
  // folder under "shelf". On failure it records the error and returns an empty path.
  fs::path book(const std::string& name, const std::string& sections) {
    model::Book b = testing::book_from(testing::book_text());
    b.metadata.title = name;
    b.sections = json::read_text<std::vector<model::Section>>(sections).value();
    auto created = create_project_folder(root() / "shelf", name, b, false);
    EXPECT_TRUE(created.ok());
    return created.ok() ? created->folder : fs::path();
  }
  static model::Book loaded(const fs::path& project) { return load_project(project).value().book; }
  // Returns a copy because the found section lives inside the local book. The id must exist in the
  // book, since the result of the search is dereferenced unchecked.
  static model::BackMatterBlock section(const fs::path& project, const std::string& id) {
    model::Book b = loaded(project);
    return *find_back_matter_section(b.sections, id);
  }
  // Gives the reason of each snapshot in the order the list returns them, so its size also tells
  // how many were taken.
  static std::vector<std::string> reasons(const fs::path& project) {
    std::vector<std::string> out;
    auto points = list_book_snapshots(project);
    EXPECT_TRUE(points.ok());
    if (points) {
      for (const auto& meta : *points) out.push_back(meta.reason);
    }
    return out;
  }
};

TEST(SharedBlockHash, FollowsContentNotIdsNorTitle) {
  // Both hashes of an empty section are pinned because stored blocks carry them. The test for
  // earlier hashes below relies on this same pair.
  EXPECT_EQ(shared_block_content_hash({}).value(), "4a2edbcedf1469f0");
  EXPECT_EQ(legacy_shared_block_hash(std::nullopt, {}).value(), "854eaeb02e494839");
  const auto a = nodes("[" + paragraph("x", "Join") + "," + paragraph("y", "Now") + "]");
  // The same texts in the same order under other ids, so the content hash must not move. The
  // swapped list keeps the ids and changes the order, so it must.
  const auto renamed = nodes("[" + paragraph("p9", "Join") + "," + paragraph("q3", "Now") + "]");
  const auto swapped = nodes("[" + paragraph("y", "Now") + "," + paragraph("x", "Join") + "]");
  EXPECT_EQ(shared_block_content_hash(a).value(), shared_block_content_hash(renamed).value());
  EXPECT_NE(shared_block_content_hash(a).value(), shared_block_content_hash(swapped).value());
  // The earlier hash did depend on the title, unlike the content hash.
  EXPECT_NE(legacy_shared_block_hash(std::string("Title"), a).value(),
            legacy_shared_block_hash(std::nullopt, a).value());
}

// The editions' fingerprint: FNV-1a 64 over the title, the byte 0x1F and the 16 digits of the
// content hash (values worked out apart from this code).
TEST(SharedBlockHash, TitledFingerprintJoinsTitleAndContentHash) {
  EXPECT_EQ(titled_section_fingerprint(std::nullopt, {}).value(), "6c7723d5d3e4489a");
  // The accented letter takes more than one byte in UTF-8 and the slash is one JSON may escape, so
  // the fixed value also pins how both enter the hash.
  const auto news = nodes("[" + paragraph("n1", "Join /list é") + "]");
  EXPECT_EQ(shared_block_content_hash(news).value(), "b19be8dbc849b458");
  EXPECT_EQ(titled_section_fingerprint(std::string("Stay in touch"), news).value(), "c6b529424da2bad7");
}

// One long sequence in which each step uses what the last one left on disk: the block made from
// the first book is linked into the second, synchronised, pushed, detached and deleted.
TEST_F(SharedBlocks, PromotePushSyncAndDetachAcrossTwoBooks) {
  const fs::path first = book("First", sections_with_back_matter(paragraph("n1", "Join my list"), ""));
  const fs::path second = book("Second", sections_with_back_matter(paragraph("n7", "Old text"), ""));

  EXPECT_EQ(promote_section_to_shared_block(blocks(), first, "news", "   ").error(),
            "A shared block needs a name.");
  // "c1" exists but is a chapter, so it counts as not found.
  EXPECT_EQ(promote_section_to_shared_block(blocks(), first, "c1", "News").error(),
            "That back matter section could not be found in this book.");
  // The section lies inside a volume and is found there.
  auto block = promote_section_to_shared_block(blocks(), first, "news", "  Newsletter ");
  ASSERT_TRUE(block.ok()) << block.error();
  EXPECT_EQ(block->name, "Newsletter");
  EXPECT_EQ(block->role, "newsletter");
  // Read back from disk: promoting also links the section it came from.
  EXPECT_EQ(section(first, "news").shared_block_id, std::optional<std::string>(block->id));
  // A single entry shows that the two refused attempts took no snapshot.
  EXPECT_EQ(reasons(first), std::vector<std::string>{"shared-promote"});
  EXPECT_EQ(list_shared_blocks(blocks()).value().size(), 1u);

  // The second book's page is linked to the block by hand and differs from it.
  model::Book b = loaded(second);
  find_back_matter_section(b.sections, "news")->shared_block_id = block->id;
  // Saving this way takes no snapshot, which is why the sync below can expect its own to be the
  // only one.
  ASSERT_TRUE(save_updated_member_book(second, b).ok());
  std::vector<std::string> stale;
  // The check adds the ids of stale sections to the list it is given. Here the page says "Old
  // text" and the block "Join my list".
  ASSERT_TRUE(
      check_stale_shared_section(section(second, "news"), load_shared_blocks(blocks()).value(), stale));
  EXPECT_EQ(stale, std::vector<std::string>{"news"});

  auto synced = sync_book_from_shared_blocks(blocks(), second);
  ASSERT_TRUE(synced.ok()) << synced.error();
  EXPECT_EQ(json::write_compact(*synced), R"([{"sectionId":"news","updated":true}])");
  const auto copied = section(second, "news");
  // Equal hashes with different JSON: the text is the block's, but the nodes got new ids, and the
  // hash leaves ids out.
  EXPECT_EQ(shared_block_content_hash(copied.nodes).value(), block->content_hash);
  EXPECT_NE(json::to_value(copied.nodes), json::to_value(block->nodes)) << "the copy carries fresh ids";
  EXPECT_EQ(copied.title, std::optional<std::string>("Stay in touch"));
  EXPECT_EQ(reasons(second), std::vector<std::string>{"shared-sync"});
  // A second sync finds nothing to change and takes no snapshot.
  EXPECT_EQ(json::write_compact(sync_book_from_shared_blocks(blocks(), second).value()),
            R"([{"sectionId":"news","updated":false}])");
  // Still one snapshot after two syncs.
  EXPECT_EQ(reasons(second).size(), 1u);

  // The first book's page changes and is pushed: the block follows, the book is not touched.
  model::Book f = loaded(first);
  // Only the nodes are replaced, so the link to the block stays and the push can find its target.
  find_back_matter_section(f.sections, "news")->nodes = nodes("[" + paragraph("n1", "New offer") + "]");
  ASSERT_TRUE(save_updated_member_book(first, f).ok());
  auto pushed = push_section_to_shared_block(blocks(), first, "news");
  ASSERT_TRUE(pushed.ok()) << pushed.error();
  EXPECT_EQ(pushed->name, "Newsletter");
  // The expected hash is worked out from a paragraph with another id, which is enough because ids
  // do not count.
  EXPECT_EQ(pushed->content_hash,
            shared_block_content_hash(nodes("[" + paragraph("z", "New offer") + "]")).value());
  // The about page exists in the book but was never linked.
  EXPECT_EQ(push_section_to_shared_block(blocks(), first, "about").error(),
            "That section is not linked to a shared block.");

  ASSERT_TRUE(detach_section_from_shared_block(second, "news"));
  EXPECT_FALSE(section(second, "news").shared_block_id.has_value());
  const auto after_detach = reasons(second);
  EXPECT_EQ(after_detach.size(), 2u);
  // Searched for instead of compared by index, so the test does not depend on the order in which
  // snapshots are listed.
  EXPECT_NE(std::find(after_detach.begin(), after_detach.end(), "shared-detach"), after_detach.end());

  ASSERT_TRUE(delete_shared_block(blocks(), block->id));
  // Deleting twice is an error, not a silent success.
  EXPECT_EQ(delete_shared_block(blocks(), block->id).error(),
            "That shared block could not be found. It may have been deleted.");
  // The first book still links to the deleted block. Sync reports the section as not updated and
  // does not fail.
  EXPECT_EQ(json::write_compact(sync_book_from_shared_blocks(blocks(), first).value()),
            R"([{"sectionId":"news","updated":false}])");
}

TEST_F(SharedBlocks, AnEarlierFormHashIsRenewedWithoutChangingTheBook) {
  const fs::path project = book("Legacy", sections_with_back_matter("", ""));
  // The stored hash is the earlier form for no title and no nodes, the value pinned in the hash
  // test above.
  model::SharedBlock old{
      "b-1", "Empty", "newsletter", std::nullopt, {}, "2020-01-01T00:00:00Z", "854eaeb02e494839"};
  ASSERT_TRUE(save_shared_blocks(blocks(), {old}));
  model::Book b = loaded(project);
  auto* about = find_back_matter_section(b.sections, "about");
  // The about page has neither title nor nodes, so its content equals the block's and only the
  // form of the hash differs.
  about->shared_block_id = std::string("b-1");
  ASSERT_TRUE(save_updated_member_book(project, b).ok());
  const model::Book before = loaded(project);
  // The difference in hash form must not count as a change of content.
  EXPECT_EQ(json::write_compact(sync_book_from_shared_blocks(blocks(), project).value()),
            R"([{"sectionId":"about","updated":false}])");
  // The stored block now carries the content hash of an empty section in place of the earlier
  // value.
  EXPECT_EQ(load_shared_blocks(blocks()).value()[0].content_hash, "4a2edbcedf1469f0");
  EXPECT_EQ(loaded(project), before);
}

TEST_F(SharedBlocks, ADamagedFileIsReportedAndLeftAlone) {
  fs::create_directories(blocks().parent_path());
  // The entry has an id and nothing else. The stream is a temporary that closes at the end of the
  // statement, so the text is on disk before the next call reads it.
  std::ofstream(blocks()) << R"([{"id":"x"}])";
  EXPECT_EQ(list_shared_blocks(blocks()).error(),
            "Your shared blocks file appears to be damaged and could not be read.");
  // The id "x" does stand in the file, but a list that cannot be read must not be changed.
  EXPECT_FALSE(delete_shared_block(blocks(), "x"));
  std::ifstream in(blocks());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"([{"id":"x"}])");
}

// A list that promoting long sections made larger than a settings file still reads.
TEST_F(SharedBlocks, AListLargerThanASettingsFileIsRead) {
  const std::string long_text(9 * 1024 * 1024, 'w');
  // The hash "0" is not the hash of these nodes. The comparison at the end includes it, so loading
  // must return the stored value and not work it out again.
  model::SharedBlock big{"b-1",
                         "Appendix",
                         "appendix",
                         std::nullopt,
                         nodes("[" + paragraph("p", long_text) + "]"),
                         "2026-01-01T00:00:00Z",
                         "0"};
  ASSERT_TRUE(save_shared_blocks(blocks(), {big}));
  auto list = load_shared_blocks(blocks());
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0], big);
}

// A list past the size of the largest book still reads: it is the whole list the author made.
TEST_F(SharedBlocks, AListLargerThanABookIsRead) {
  {
    // Written by hand and not through save_shared_blocks, so the folder has to be made first. The
    // inner block closes the stream before the list is read.
    fs::create_directories(blocks().parent_path());
    std::ofstream out(blocks(), std::ios::binary);
    const std::string spaces(1024 * 1024, ' ');
    out << '[';
    // 257 pieces of 1 MiB make the file just larger than 256 MiB. White space between JSON values
    // is legal, so the size comes without a huge block in the list.
    for (int i = 0; i < 257; ++i) out << spaces;
    out << R"({"id":"b","name":"B","role":"r","nodes":[],"updatedAt":"t","contentHash":"h"}])";
  }
  auto list = load_shared_blocks(blocks());
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].id, "b");
  // Removes the large file at once instead of leaving it to the fixture.
  fs::remove(blocks());
}

// Two processes each add 200 blocks at the same time; every one of the 400 is kept.
TEST_F(SharedBlocks, TwoProcessesChangingTheListAtOnceLoseNothing) {
  ASSERT_TRUE(save_shared_blocks(blocks(), {}));
  constexpr int kChanges = 200;
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    // Separate processes, not threads, so that a lock known only inside one process would not be
    // enough to pass.
    const pid_t child = ::fork();
    if (child == 0) {
      bool ok = true;
      for (int i = 0; i < kChanges && ok; ++i) {
        // The new block is added to the list handed to the callback. Reading the list beforehand
        // outside the call would let the other process's additions be overwritten.
        ok = change_shared_blocks(blocks(), [&](std::vector<model::SharedBlock>& list) -> Result<bool> {
               // The ids run from p0-0 to p1-199, different for each process and step, so the set
               // below can count them.
               list.push_back({"p" + std::to_string(p) + "-" + std::to_string(i),
                               "Block",
                               "about_author",
                               std::nullopt,
                               {},
                               "2026-01-01T00:00:00Z",
                               "4a2edbcedf1469f0"});
               return true;
             }).ok();
      }
      ::_exit(ok ? 0 : 1);
    }
    // Both children are started before either is waited for, or they would run one after the other
    // and never compete.
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit status, so WIFEXITED is checked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto list = load_shared_blocks(blocks()).value();
  EXPECT_EQ(list.size(), 2u * kChanges);
  // The size alone would accept one block lost and another stored twice. 400 distinct ids rule
  // that out.
  std::set<std::string> ids;
  for (const auto& block : list) ids.insert(block.id);
  EXPECT_EQ(ids.size(), 2u * kChanges);
}

}  // namespace
}  // namespace sorvel::persistence
