// Small rules other features lean on: the spoken label of an untitled section, the media types
// of embedded fonts, the Markdown notes of a vault, series members that share a book identity,
// and frames handed to a collaboration guest.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "src/collab/net/ws_connection.hpp"
#include "src/commands/world_bible_sources/bible_sources.hpp"
#include "src/domain/narration/words_label.hpp"
#include "src/export/fonts/ebook_fonts.hpp"
#include "src/persistence/world/markdown/markdown_sources.hpp"

namespace sorvel {
namespace {

TEST(SharedRules, UntitledSectionsAreReadByTheWordsOfTheirRole) {
  // Each underscore becomes a blank, even at the ends or doubled, and the first letter of each
  // word is raised while the others stay as they are. The sharp s becomes "SS", so a label can
  // have more letters than its identifier. That literal is split because the `e` would otherwise
  // be read as part of the hex escape.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"epigraph", "Epigraph"},
      {"half_title", "Half Title"},
      {"full_page_image", "Full Page Image"},
      {"a__b", "A  B"},
      {"_lead", " Lead"},
      {"trail_", "Trail "},
      {"ALL_CAPS", "ALL CAPS"},
      {"mIxed", "MIxed"},
      {"\xc3\x9f"
       "e_x",
       "SSe X"},
  };
  for (const auto& [identifier, label] : cases)
    EXPECT_EQ(domain::words_label(identifier), label) << identifier;
}

TEST(SharedRules, EmbeddedFontsAreListedByTheirExtension) {
  EXPECT_TRUE(exporting::fonts_with_media_types({}).empty());
  std::vector<exporting::EbookFont> fonts;
  // The family repeats the extension, so the results can be matched to their inputs below.
  for (const char* extension : {"otf", "woff2", "ttf", "woff", "OTF"}) {
    exporting::EbookFont font;
    font.family = extension;
    font.extension = extension;
    fonts.push_back(font);
  }
  const auto typed = exporting::fonts_with_media_types(fonts);
  std::vector<std::string> types, families;
  for (const auto& font : typed) {
    types.push_back(font.media_type);
    families.push_back(font.family);
  }
  // Extensions are compared with their case, so "OTF" doesn't get the type of "otf".
  EXPECT_EQ(types, (std::vector<std::string>{"font/otf", "font/woff2", "font/ttf", "font/ttf", "font/ttf"}));
  EXPECT_EQ(families, (std::vector<std::string>{"otf", "woff2", "ttf", "woff", "OTF"}));
}

TEST(SharedRules, VaultNotesAreTheFilesEndingInMd) {
  // The ending is compared without regard to case and nothing is trimmed: a bare ".md" counts,
  // while a blank after the ending rules a path out.
  const std::pair<const char*, bool> cases[] = {
      {"note.md", true},     {"Folder/Note.MD", true}, {".md", true},    {"notemd", false},
      {"a.markdown", false}, {"a.md.bak", false},      {"a.md ", false}, {"md", false},
  };
  for (const auto& [path, note] : cases) EXPECT_EQ(persistence::is_markdown_note_path(path), note) << path;
}

TEST(SharedRules, MembersSharingABookIdentityAreAllSetAside) {
  using commands::BibleSourceBook;
  using commands::BibleSourceIssue;
  // "/a" and "/c" share the identity "x". "/d" has "X", which differs by case and so is a separate
  // book.
  std::vector<BibleSourceBook> books = {
      {"/a", "x", "A", 1, {}}, {"/b", "y", "B", 2, {}}, {"/c", "x", "C", 3, {}}, {"/d", "X", "D", 4, {}}};
  std::vector<BibleSourceIssue> issues = {{"/e", "E", "Could not open."}};
  // Changes both lists in place: books leave the first and issues are appended to the second.
  commands::drop_duplicate_book_identities(books, issues);
  // No member of a duplicate pair is kept as the winner, so four books become two.
  ASSERT_EQ(books.size(), 2u);
  EXPECT_EQ(books[0].title, "B");
  EXPECT_EQ(books[1].title, "D");
  // The issue that was there stays in front, followed by one for each removed book in the order of
  // the list: 1 + 2 = 3.
  ASSERT_EQ(issues.size(), 3u);
  EXPECT_EQ(issues[0].title, "E");
  EXPECT_EQ(issues[1].project_path, "/a");
  EXPECT_EQ(issues[2].project_path, "/c");
  EXPECT_EQ(
      issues[2].message,
      "Two series members have the same book identity. Resolve the duplicate before selecting their scenes.");
  std::vector<BibleSourceBook> none;
  commands::drop_duplicate_book_identities(none, issues);
  EXPECT_EQ(issues.size(), 3u);
}

// A connection with no socket: what the host sends stays in its outgoing queue.
class QueueOnlyConnection : public collab::GuestConnection {
 public:
  void abort() override { outbound_->discard(); }

 protected:
  // There is no socket writer to rouse; the tests take frames from the queue themselves.
  void wake() override {}
};

TEST(SharedRules, GuestTextsArriveInOrderUntilTheConnectionEnds) {
  auto connection = std::make_shared<QueueOnlyConnection>();
  collab::GuestOutbox outbox(connection, collab::kGuestQueueLimit);
  collab::send_guest_text(outbox, "first");
  collab::send_guest_text(outbox, "");
  auto one = connection->outbound().try_pop();
  auto two = connection->outbound().try_pop();
  // Both must hold a value before they are dereferenced below.
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->frame, "first");
  // An empty text is still a frame of its own and isn't skipped.
  EXPECT_EQ(two->kind, collab::OutboundItem::Kind::Frame);
  EXPECT_EQ(two->frame, "");
  // Sending after the close is allowed and does nothing: the frames are dropped without an error.
  connection->outbound().close();
  collab::send_guest_text(outbox, "lost");
  collab::send_guest_text(outbox, "also lost");
  EXPECT_FALSE(connection->outbound().try_pop().has_value());
}

// Several threads send to one guest while its writer takes frames out: every frame arrives
// once, and each sender's frames keep their order.
TEST(SharedRules, GuestTextsFromManyThreadsKeepEachSendersOrder) {
  // 4 senders with 20,000 frames each give 80,000 frames in all.
  constexpr int senders = 4, each = 20'000;
  auto connection = std::make_shared<QueueOnlyConnection>();
  collab::GuestOutbox outbox(connection, collab::kGuestQueueLimit);
  std::vector<std::vector<int>> seen(senders);
  std::thread writer([&] {
    // Counting the expected frames lets the writer finish by itself, without the queue being
    // closed.
    for (int got = 0; got < senders * each; ++got) {
      auto item = connection->outbound().pop();
      ASSERT_TRUE(item.has_value());
      const auto colon = item->frame.find(':');
      // A frame such as "2:17" puts 17 into the list of sender 2. Only this thread touches `seen`
      // until it is joined, so no lock is needed.
      seen[std::stoi(item->frame.substr(0, colon))].push_back(std::stoi(item->frame.substr(colon + 1)));
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < senders; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < each; ++i)
        collab::send_guest_text(outbox, std::to_string(t) + ":" + std::to_string(i));
    });
  for (auto& t : threads) t.join();
  // Has to come before `seen` is read, since the writer may still be taking frames after the
  // senders are done.
  writer.join();
  for (const auto& frames : seen) {
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(each));
    // Frames of different senders may mix in any way; only the sequence within one sender is
    // fixed.
    for (int i = 0; i < each; ++i) ASSERT_EQ(frames[i], i);
  }
  EXPECT_EQ(outbox.queued_bytes(), 0u);  // every frame written gave its bytes back
  connection->outbound().close();
  collab::send_guest_text(outbox, "after the end");
  // On a closed and empty queue `pop` returns nothing instead of waiting for another frame.
  EXPECT_FALSE(connection->outbound().pop().has_value());
}

}  // namespace
}  // namespace sorvel
