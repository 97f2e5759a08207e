// Derived editions: the list's file rules, the tie between a record and its book, the save that
// writes the book and the list together, and the settlement of a save a crash interrupted.
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/persistence/editions/derived_edition_save.hpp"
#include "src/persistence/editions/derived_editions_file.hpp"
#include "src/persistence/files/reads/deadline_reads.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;
using model::DerivedEditionRecord;

model::StyleProfile profile(std::string id, std::string name) {
  model::StyleProfile p;
  p.id = std::move(id);
  p.name = std::move(name);
  return p;
}

// The variant id is the base profile id, a colon and the kind: "p1" and "large-print" give
// "p1:large-print". Tests that change one of the three must change the variant id too, or the
// record is refused as incomplete.
DerivedEditionRecord large_print(std::optional<std::string> isbn = std::nullopt) {
  return {"p1:large-print", "p1", "large-print", "Large print", std::move(isbn), true};
}

// A book with the base profile p1 and the given variant, which is active.
model::Book with_variant(model::Book book, const DerivedEditionRecord& record,
                         std::optional<std::string> large_print_isbn = std::nullopt) {
  // The profiles are replaced, not added to: the base sits at index 0 and the variant at index 1.
  // Later tests rely on these positions when they rename the variant or erase the base.
  book.style_profiles = {profile("p1", "Classic"), profile(record.variant_id, record.name)};
  book.active_style_profile_id = record.variant_id;
  // Without an ISBN argument the edition ISBNs already in the given book are left as they were.
  if (large_print_isbn) {
    book.metadata.edition_isbns = model::EditionIsbns{};
    book.metadata.edition_isbns->large_print = large_print_isbn;
  }
  return book;
}

ReadDeadline a_minute() {
  ReadDeadline d;
  d.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  return d;
}

// Gives its tests a project whose stored book has the single profile p1, active, with no list and
// no pending save. base_ is that stored book, ready to be passed as the expected book of a save.
class DerivedEditions : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    folder_ = make_project();
    base_ = *read_book_for_editions(folder_);
    base_.style_profiles = {profile("p1", "Classic")};
    base_.active_style_profile_id = "p1";
    ASSERT_TRUE(save_updated_member_book(folder_, base_));
    // Reading the book back makes base_ what the disk gives, which matters because a save is
    // refused when the expected book differs from the stored one.
    base_ = *read_book_for_editions(folder_);
  }
  // The record of a save in progress. Its absence after a call shows that the save was finished or
  // dropped; its presence shows that settlement refused to decide.
  fs::path pending() const { return folder_ / ".derived-editions-transaction.json"; }
  fs::path list() const { return folder_ / "derived-editions.json"; }
  fs::path folder_;
  model::Book base_;
};

TEST(DerivedEditionRules, IsbnShapes) {
  // The shape is checked, not the check digit: 0306406153 passes although the digits 030640615
  // call for a final 2, and 9780306406158 passes although its sum calls for 7. Hyphens, spaces and
  // the no-break space are skipped, and a small x may end the ten-character form.
  for (const char* good : {"978-0-306-40615-7", "0 306 40615 2", "030640615x", "0306406153", "9780306406158",
                           "978\u00a00306406158"})
    EXPECT_TRUE(edition_isbn_shape_ok(good)) << good;
  // X is refused outside the last place, and 9 or 14 digits are refused for length. The long
  // escape is 9780306406158 in Arabic-Indic digits, which fails although the same number in ASCII
  // passes above.
  for (const char* bad : {"X306406152", "030640615", "97803064061577",
                          "\u0669\u0667\u0668\u0660\u0663\u0660\u0666"
                          "\u0664\u0660\u0666\u0661\u0665\u0668",
                          "", "978-0-306-40615-Z"})
    EXPECT_FALSE(edition_isbn_shape_ok(bad)) << bad;
}

TEST(DerivedEditionRules, RecordsBeforeASave) {
  const std::string incomplete = "The derived-edition record is incomplete and was not saved.";
  // Each change is applied to a fresh valid record, so a refusal can be traced to that change
  // alone.
  auto with = [](auto change) {
    DerivedEditionRecord r = large_print();
    change(r);
    return normalize_derived_edition_record(r);
  };
  EXPECT_EQ(with([](auto& r) { r.variant_id = "p1:Large-Print"; }).error(), incomplete);
  EXPECT_EQ(with([](auto& r) { r.kind = "Large-print"; }).error(), incomplete);
  // Both ids change together, so the variant id still equals base, colon and kind, and the blank
  // base id is what remains to be refused.
  EXPECT_EQ(with([](auto& r) {
              r.base_profile_id = "  ";
              r.variant_id = "  :large-print";
            }).error(),
            incomplete);
  // U+3000 is the ideographic space: a name made of it counts as blank, so trimming must know more
  // than ASCII spaces.
  EXPECT_EQ(with([](auto& r) { r.name = "\u3000"; }).error(), incomplete);
  EXPECT_EQ(with([](auto& r) { r.isbn = "12345"; }).error(),
            "The edition ISBN must contain 13 digits, or a 10-character ISBN. Nothing was saved.");
  // A blank ISBN means no ISBN and is not an error, although the shape check itself refuses an
  // empty string. Otherwise the outer spaces go and the hyphens stay.
  EXPECT_EQ(with([](auto& r) { r.isbn = "   "; })->isbn, std::nullopt);
  EXPECT_EQ(with([](auto& r) { r.isbn = " 978-0-306-40615-7 "; })->isbn, "978-0-306-40615-7");
  EXPECT_TRUE(with([](auto& r) {
    r.kind = "high-contrast";
    r.variant_id = "p1:high-contrast";
  }));
}

TEST(DerivedEditionRules, TheTieBetweenARecordAndItsBook) {
  const model::Book plain = book_from(book_text());
  EXPECT_TRUE(derived_edition_matches_book(large_print(), with_variant(plain, large_print())));
  EXPECT_TRUE(derived_edition_matches_book(large_print(), with_variant(plain, large_print(), "  ")));
  // The book has a large-print ISBN that the record lacks, so the two disagree. The blank one
  // above counted as absent and matched.
  EXPECT_FALSE(
      derived_edition_matches_book(large_print(), with_variant(plain, large_print(), "9780306406158")));
  // The spaces sit on opposite sides here, so the match holds only if both values are trimmed
  // before they are compared.
  EXPECT_TRUE(derived_edition_matches_book(large_print(" 9780306406158"),
                                           with_variant(plain, large_print(), "9780306406158 ")));
  DerivedEditionRecord dyslexia{"p1:dyslexia-friendly", "p1", "dyslexia-friendly", "Easy",
                                std::nullopt,           false};
  // The ISBN in the book belongs to large print, so it has no bearing on a record of another kind
  // that has none.
  EXPECT_TRUE(derived_edition_matches_book(dyslexia, with_variant(plain, dyslexia, "9780306406158")));
  model::Book renamed = with_variant(plain, large_print());
  renamed.style_profiles[1].name = "Big";
  EXPECT_FALSE(derived_edition_matches_book(large_print(), renamed));
  model::Book base_active = with_variant(plain, large_print());
  base_active.active_style_profile_id = "p1";
  EXPECT_FALSE(derived_edition_matches_book(large_print(), base_active));
  model::Book no_base = with_variant(plain, large_print());
  // Erasing the first profile leaves the variant present and active, yet the tie fails: the base
  // profile must still be in the book.
  no_base.style_profiles.erase(no_base.style_profiles.begin());
  EXPECT_FALSE(derived_edition_matches_book(large_print(), no_base));
}

TEST_F(DerivedEditions, TheFileIsReadStrictlyAndNeverRepaired) {
  // A project with no list file reads as an empty default list, not as an error.
  EXPECT_EQ(*read_derived_editions_file(folder_), model::DerivedEditionsFile{});
  const std::string damaged = "The derived-edition records are damaged and were not changed.";
  // The object is left open, without its closing brace or meetsStandard, so that the cases below
  // can end it in different ways.
  const std::string record =
      R"({"variantId":"p1:large-print","baseProfileId":"p1","kind":"large-print","name":"L")";
  const std::pair<std::string, std::string> cases[] = {
      {R"({"version":2,"editions":[]})",
       "This project uses derived-edition records version 2; this build supports version 1. The records were "
       "not "
       "changed."},
      {R"({"version":1,"editions":[)", damaged},
      {R"({"version":1})", damaged},
      {R"({"version":1,"editions":[)" + record + "}]}", damaged},
      {R"({"version":1,"editions":[)" + record + R"(,"meetsStandard":true},)" + record +
           R"(,"meetsStandard":false}]})",
       damaged},
      {R"({"version":1,"editions":[)" + record + R"(,"isbn":"12","meetsStandard":true}]})", damaged},
      {R"({"version":1,"version":1,"editions":[]})", damaged},
  };
  // A refused list must keep its text, since a repair could lose records. Among the damaged cases,
  // the two records with the same variant id differ in meetsStandard, so a duplicate is judged by
  // identity and not by full equality.
  for (const auto& [text, message] : cases) {
    write_text(list(), text);
    auto read = read_derived_editions_file(folder_);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), message) << text;
    EXPECT_EQ(read_text(list()), text);
  }
  // What the strict reader still accepts: an unknown key, a record with no isbn key, and a record
  // written as an array of its fields in order.
  write_text(list(), R"({"version":1,"note":0,"editions":[)" + record + R"(,"meetsStandard":true},)" +
                         R"(["p1:high-contrast","p1","high-contrast","H"," 0306406152 ",false]]})");
  auto read = read_derived_editions_file(folder_);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->editions.size(), 2u);
  EXPECT_EQ(read->editions[0].isbn, std::nullopt);
  EXPECT_EQ(read->editions[1].isbn, " 0306406152 ");  // never rewritten on read
  ASSERT_TRUE(store_derived_editions_file(folder_, *read));
  const std::string written = read_text(list());
  EXPECT_TRUE(written.starts_with("{\n  \"version\": 1,\n  \"editions\": [")) << written;
  EXPECT_NE(written.find("\"isbn\": null"), std::string::npos);
  EXPECT_NE(written.back(), '\n');
}

TEST_F(DerivedEditions, AListOfAnySizeReadsBack) {
  DerivedEditionRecord long_name = large_print();
  // 65 * 1024 * 1024 is 68157440 bytes in the name alone. A size limit on reading below that would
  // refuse a list the store had just written.
  long_name.name = std::string(65 * 1024 * 1024, 'L');
  const model::DerivedEditionsFile written{1, {long_name}};
  ASSERT_TRUE(store_derived_editions_file(folder_, written));
  auto read = read_derived_editions_file(folder_);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, written);
}

TEST_F(DerivedEditions, ASaveWritesTheBookAndTheListTogether) {
  const model::Book first = with_variant(base_, large_print(), "978-0-306-40615-7");
  // The arguments are the folder, the record, the book expected on disk and the book to write. The
  // record's ISBN has outer spaces and the book's has none; they match, and the list keeps the
  // trimmed form.
  auto saved = save_derived_edition(folder_, large_print(" 978-0-306-40615-7 "), base_, first);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_FALSE(fs::exists(pending()));
  ASSERT_EQ(saved->editions.editions.size(), 1u);
  EXPECT_EQ(saved->editions.editions[0].isbn, "978-0-306-40615-7");
  EXPECT_TRUE(books_equal_as_json(*read_book_for_editions(folder_), first));
  EXPECT_EQ(*read_derived_editions_file(folder_), saved->editions);

  // A second kind goes to the end; the same pair again keeps its place.
  DerivedEditionRecord contrast{"p1:high-contrast", "p1", "high-contrast", "Contrast", std::nullopt, false};
  model::Book second = with_variant(first, contrast, "978-0-306-40615-7");
  // with_variant left just p1 and the contrast profile, so the large-print profile is put back
  // between them. Without it, the next save would activate a profile the book does not have.
  second.style_profiles.insert(second.style_profiles.begin() + 1, profile("p1:large-print", "Large print"));
  ASSERT_TRUE(save_derived_edition(folder_, contrast, first, second));
  model::Book third = second;
  third.active_style_profile_id = "p1:large-print";
  // The new ISBN has to go into the book's metadata as well as the record, or the tie between them
  // fails and the save is refused. The expected book is now second, the one the previous save
  // wrote.
  auto again = save_derived_edition(folder_, large_print("9780306406158"), second, [&] {
    auto b = third;
    b.metadata.edition_isbns->large_print = "9780306406158";
    return b;
  }());
  ASSERT_TRUE(again) << again.error();
  ASSERT_EQ(again->editions.editions.size(), 2u);
  // Large print was saved again after contrast and still comes first with its new ISBN, so the
  // entry was replaced in place and not removed and appended.
  EXPECT_EQ(again->editions.editions[0].isbn, "9780306406158");
  EXPECT_EQ(again->editions.editions[1].kind, "high-contrast");
}

TEST_F(DerivedEditions, ASaveRefusesAndWritesNothing) {
  // This target would be accepted with base_ as the expected book, so each case below spoils one
  // part of an otherwise good save.
  const model::Book good = with_variant(base_, large_print());
  model::Book other_id = good;
  other_id.id = "book-2";
  model::Book edited = base_;
  edited.metadata.title = "Changed";
  model::Book base_active = good;
  base_active.active_style_profile_id = "p1";
  const std::string before = read_text(folder_ / "book.json");
  struct Case {
    model::Book expected, book;
    DerivedEditionRecord record;
    std::string message;
  } cases[] = {
      {base_, other_id, large_print(), "The open book changed before the derived edition could be saved."},
      {other_id, good, large_print(), "The open book changed before the derived edition could be saved."},
      {edited, good, large_print(),
       "The book was edited after the derived edition was prepared. Nothing was saved."},
      {base_, base_active, large_print(),
       "The derived-edition relationship does not match the book and was not saved."},
      {base_, good, large_print("1"),
       "The edition ISBN must contain 13 digits, or a 10-character ISBN. Nothing was saved."},
  };
  for (const auto& c : cases) {
    auto saved = save_derived_edition(folder_, c.record, c.expected, c.book);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), c.message);
  }
  // The book's text is unchanged, and neither a list nor a pending record is left, so a refused
  // save gives the next opening nothing to settle.
  EXPECT_EQ(read_text(folder_ / "book.json"), before);
  EXPECT_FALSE(fs::exists(list()));
  EXPECT_FALSE(fs::exists(pending()));
}

TEST_F(DerivedEditions, AnInterruptedSaveIsSettledByTheNextCommandOrOpening) {
  const model::Book next = with_variant(base_, large_print());
  const model::DerivedEditionsFile editions{1, {large_print()}};
  // Writes the record directly, leaving the folder as a save would if it stopped partway.
  auto leave_pending = [&](const model::DerivedEditionTransaction& t) {
    write_text(pending(), json::write_pretty(t));
  };
  // Holds the version, the record, the finished list, the book before and the book after.
  // Settlement compares the stored book with the last two: equal to the old one drops the save,
  // equal to the new one completes the list, and anything else is refused.
  const model::DerivedEditionTransaction whole{1, large_print(), editions, base_, next};

  // Cut after the record was written: the book is the old one, so the record is dropped.
  leave_pending(whole);
  auto list_now = load_derived_editions(folder_);
  ASSERT_TRUE(list_now) << list_now.error();
  EXPECT_TRUE(list_now->editions.empty());
  EXPECT_FALSE(fs::exists(pending()));

  // Cut after the book was written: the list is written from the record, at the next opening.
  ASSERT_TRUE(save_updated_member_book(folder_, next));
  leave_pending(whole);
  auto opened = open_project_read(std::nullopt, folder_, a_minute());
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_FALSE(fs::exists(pending()));
  EXPECT_EQ(*read_derived_editions_file(folder_), editions);

  // Records that cannot be trusted, and a book in a third state, stay and stop everything.
  model::DerivedEditionTransaction version_two = whole, stray = whole, inactive = whole, foreign = whole;
  version_two.version = 2;
  // The name now differs both from the copy in the record's own list and from the variant profile,
  // so the record contradicts itself.
  stray.record.name = "Other";
  inactive.book.active_style_profile_id = "p1";
  // Both books get the same foreign id, which keeps the record consistent in itself; the mismatch
  // left is with the book in the folder.
  foreign.original_book.id = foreign.book.id = "book-9";
  foreign.book = with_variant(foreign.book, large_print());
  model::Book third = next;
  third.metadata.title = "Third";
  const std::string invalid = "A pending derived-edition save is not valid. The project was not changed.";
  const std::pair<model::DerivedEditionTransaction, std::string> refused[] = {
      {version_two, invalid},
      {stray, invalid},
      {inactive, invalid},
      {foreign, "A pending derived-edition save belongs to a different book. The project was not changed."},
      {{1, large_print(), {1, {}}, base_, third}, invalid},
  };
  // Each refusal must leave the pending record in place, because it holds the data needed to
  // decide later. The last entry carries an empty list that does not contain its own record.
  for (const auto& [record, message] : refused) {
    leave_pending(record);
    auto settled = settle_pending_derived_edition_save(folder_);
    ASSERT_FALSE(settled);
    EXPECT_EQ(settled.error(), message);
    EXPECT_TRUE(fs::exists(pending()));
  }
  // JSON cut short gets the "damaged" message, distinct from "not valid" for a record that parses
  // but breaks the rules.
  write_text(pending(), "{\"version\":1");
  EXPECT_EQ(load_derived_editions(folder_).error(),
            "A pending derived-edition save is damaged. The project was not changed.");

  const model::DerivedEditionsFile other_list{1, {}};
  leave_pending({1, large_print(), editions, base_, next});
  ASSERT_TRUE(store_derived_editions_file(folder_, other_list));
  // The stored title is now "Third", matching neither base_ nor next, so going back or forward
  // would overwrite an edit. Both direct writes succeed while the record is pending; it is
  // settlement that stops.
  ASSERT_TRUE(save_updated_member_book(folder_, third));
  const std::string changed =
      "The book changed while a derived-edition save was pending. The project was not changed.";
  EXPECT_EQ(settle_pending_derived_edition_save(folder_).error(), changed);
  auto blocked = open_project_read(std::nullopt, folder_, a_minute());
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), changed);
  EXPECT_TRUE(fs::exists(pending()));
}

// Two books in one record may together pass the size of one book file.
TEST_F(DerivedEditions, APendingSaveLargerThanABookFileIsSettled) {
  const model::DerivedEditionTransaction whole{
      1, large_print(), {1, {large_print()}}, base_, with_variant(base_, large_print())};
  // JSON allows trailing spaces, so 257 * 1024 * 1024 of them, 269484032 bytes, enlarge the record
  // without changing its meaning. The stored book is still base_, so the save is dropped and the
  // list stays empty.
  write_text(pending(), json::write_pretty(whole) + std::string(257 * 1024 * 1024, ' '));
  auto list_now = load_derived_editions(folder_);
  ASSERT_TRUE(list_now) << list_now.error();
  EXPECT_TRUE(list_now->editions.empty());
  EXPECT_FALSE(fs::exists(pending()));
}

TEST_F(DerivedEditions, ABookThatCannotBeReadStopsBothCommands) {
  // A lone brace is not a complete JSON object. Loading the list fails as well, even with no list
  // and no pending save, because the book has to be readable first.
  write_text(folder_ / "book.json", "{");
  const std::string unreadable = "This book could not be read, so the export was not recorded.";
  EXPECT_EQ(load_derived_editions(folder_).error(), unreadable);
  EXPECT_EQ(save_derived_edition(folder_, large_print(), base_, with_variant(base_, large_print())).error(),
            unreadable);
}

}  // namespace
}  // namespace sorvel::persistence::testing
