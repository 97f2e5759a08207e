// Composing a companion book from a bible, and rebuilding it without losing what the author did.
#include "src/world_companion/composition/companion_compose.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "model/hash/sha256.hpp"
#include "tests/world/companion/companion_fixture.hpp"

namespace sorvel::companion {
namespace {

using namespace testing;

// A companion as it is on disk: its book and its picture files.
struct Stored {
  model::Book book;
  std::map<std::string, std::string> pictures;
};

// Runs companion_compose with a fixed world id and template, so that a rebuild matches the record
// of the first composition. Without an existing companion it passes a null book and no pictures,
// which makes it a first composition.
Result<CompanionComposition> compose(const std::string& bible, const Stored* existing = nullptr,
                                     const std::string& line = "This guide reaches") {
  return companion_compose(
      "world-1", std::nullopt, bible_of(bible), fresh_template(), existing ? &existing->book : nullptr,
      existing ? existing->pictures : std::map<std::string, std::string>{}, "How far this goes", line);
}

// Composes and keeps the result the way a commit would.
Stored stored_after(const Result<CompanionComposition>& composed, const Stored* before = nullptr) {
  EXPECT_TRUE(composed.ok()) << (composed.ok() ? "" : composed.error());
  Stored out;
  if (before) out.pictures = before->pictures;
  // A failed composition marks the test as failed but does not stop it, so the function must
  // return before it reads the missing result.
  if (!composed.ok()) return out;
  out.book = composed->book;
  // New pictures join the earlier ones and no file is deleted, even when a rebuild drops its
  // asset, so the stored files may outnumber the assets of the book.
  for (const auto& [name, bytes] : composed->new_pictures) out.pictures[name] = bytes;
  return out;
}

std::vector<std::string> kinds(const CompanionComposition& composed) {
  std::vector<std::string> out;
  for (const auto& c : composed.changes) out.push_back(c.kind + ":" + c.title);
  return out;
}

std::string change_text(const CompanionChange& change) { return json::write_compact(change); }

// Throws if the index is past the end or the section is a volume, which ends a test whose setup is
// wrong.
model::Chapter& chapter_at(model::Book& book, std::size_t i) {
  return std::get<model::Chapter>(book.sections.at(i));
}

TEST(CompanionCompose, AFirstCompositionMakesTheHorizonChapterThenOneChapterPerSavedSection) {
  auto composed = compose(bible_text(three_sections()));
  ASSERT_TRUE(composed.ok()) << composed.error();
  const model::Book& book = composed->book;
  // The horizon chapter is made from the horizon label, not from a Bible section, and takes index
  // 0. The later tests rely on the coast at 1 and the houses at 2.
  ASSERT_EQ(book.sections.size(), 3u);
  EXPECT_EQ(kinds(*composed),
            (std::vector<std::string>{"added:How far this goes", "added:The Coast", "added:Houses"}));
  const auto& record = *book.metadata.world_companion;
  EXPECT_EQ(record.version, 1u);
  EXPECT_EQ(record.book_id, book.id);
  EXPECT_EQ(record.horizon_label, "After Book Two");
  EXPECT_EQ(record.horizon, 2u);
  const auto& horizon = std::get<model::Chapter>(book.sections[0]);
  // The id follows from the record id and the source id, with a reserved source id for the
  // horizon, so a rebuild with the same record arrives at the same id.
  EXPECT_EQ(horizon.id, model::companion_chapter_id(record.id, kHorizonSourceId));
  EXPECT_EQ(horizon.numbered, false);
  const auto& text = std::get<model::Paragraph>(horizon.nodes.at(0));
  EXPECT_EQ(text.runs.at(0).text, "This guide reaches: After Book Two");

  // The coast: two paragraphs, then its picture as a new managed PNG file.
  const auto& coast = std::get<model::Chapter>(book.sections[1]);
  ASSERT_EQ(coast.nodes.size(), 3u);
  EXPECT_EQ(std::get<model::Paragraph>(coast.nodes[1]).id, coast.id + "-p1");
  const auto& image = std::get<model::ImageNode>(coast.nodes[2]);
  EXPECT_EQ(image.id, coast.id + "-image");
  ASSERT_EQ(book.assets.size(), 1u);
  EXPECT_EQ(image.asset_id, book.assets[0].id);
  // The asset id is derived from the SHA-256 of the picture bytes, so equal pictures get equal
  // ids, and the file name is that id plus ".png".
  EXPECT_EQ(book.assets[0].id, model::companion_chapter_id(record.id, model::sha256_hex(kRed)));
  EXPECT_EQ(book.assets[0].filename, book.assets[0].id + ".png");
  EXPECT_EQ(composed->new_pictures.at(book.assets[0].filename), kRed);
  EXPECT_EQ(record.managed_assets.size(), 1u);
  // A result of 0 from rfind with start 0 means that the text begins with the prefix: the change
  // carries the picture itself as a data URL, keyed by asset id.
  EXPECT_EQ(composed->changes[1].after_images.at(image.asset_id).rfind("data:image/png;base64,", 0), 0u);
  EXPECT_TRUE(composed->changes[2].after_images.empty());
  EXPECT_TRUE(model::check_companion_record(record).ok());
}

TEST(CompanionCompose, BodiesSplitAtBlankLinesAndEmptyPiecesAreSkipped) {
  struct Case {
    const char* body;
    std::vector<std::string> paragraphs;
  };
  // The body is trimmed once as a whole and then cut at each pair of line breaks; the pieces are
  // not trimmed again. Four breaks leave an empty piece, which is skipped, while three leave
  // "\ntwo" with its extra break.
  const std::vector<Case> cases = {
      {"one\n\ntwo", {"one", "two"}},
      {"one\n\n\n\ntwo", {"one", "two"}},
      {"one\n\n\ntwo", {"one", "\ntwo"}},
      {"  \n one \n", {"one"}},
      // Unicode white space frames the text as ASCII white space does.
      {"\xc2\xa0one\n\ntwo\xe3\x80\x80", {"one", "two"}},
      {"\xe2\x80\x83\n\xe3\x80\x80", {}},
  };
  for (const Case& c : cases) {
    CompositionContext context{{}, "rec", {}, {}, {}};
    // Calls the chapter step directly, because companion_compose refuses a Bible without content
    // and the last case has a body of nothing but white space.
    auto made = compose_companion_chapter(bible_of(bible_text(bible_section("s", "S", c.body))).sections[0],
                                          "rec", context);
    ASSERT_TRUE(made.ok()) << made.error();
    const auto& chapter = std::get<model::Chapter>(made->chapter);
    std::vector<std::string> texts;
    for (const auto& node : chapter.nodes) texts.push_back(std::get<model::Paragraph>(node).runs.at(0).text);
    EXPECT_EQ(texts, c.paragraphs) << c.body;
  }
}

TEST(CompanionCompose, OnePictureInTwoSectionsIsOneAssetAndATakenNameGetsAFreshOne) {
  // Both sections hold the same bytes and so arrive at the same asset id; the second adds neither
  // an asset nor a file.
  auto twice = compose(bible_text(bible_section("a", "A", "", picture_json(kRed)) + "," +
                                  bible_section("b", "B", "b", picture_json(kRed))));
  ASSERT_TRUE(twice.ok()) << twice.error();
  EXPECT_EQ(twice->book.assets.size(), 1u);
  EXPECT_EQ(twice->new_pictures.size(), 1u);
  const auto& a = std::get<model::Chapter>(twice->book.sections[1]);
  ASSERT_EQ(a.nodes.size(), 1u);  // no body: only the picture
  EXPECT_EQ(std::get<model::ImageNode>(a.nodes[0]).asset_id, twice->book.assets[0].id);
  // A body of an ideographic space is blank too: the picture stands alone.
  auto spaced = compose(bible_text(bible_section("c", "C", "\xe3\x80\x80", picture_json(kRed))));
  ASSERT_TRUE(spaced.ok()) << spaced.error();
  const auto& c = std::get<model::Chapter>(spaced->book.sections[1]);
  ASSERT_EQ(c.nodes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<model::ImageNode>(c.nodes[0]));

  // A file of the candidate's name with other bytes: the picture takes a "wc-" + UUID id.
  const auto section = bible_of(bible_text(bible_section("a", "A", "", picture_json(kRed)))).sections[0];
  const std::string candidate = model::companion_chapter_id("rec", model::sha256_hex(kRed));
  // The file already there must not be overwritten, so the name counts as taken when its bytes
  // differ. The size checked below is 3 for the prefix and 36 for the UUID.
  CompositionContext context{{}, "rec", {}, {{candidate + ".png", "other bytes"}}, {}};
  auto made = compose_companion_chapter(section, "rec", context);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_NE(made->assets.at(0).asset.id, candidate);
  EXPECT_EQ(made->assets.at(0).asset.id.size(), 3u + 36u);
}

TEST(CompanionCompose, ARebuildWithNothingChangedChangesNothing) {
  Stored first = stored_after(compose(bible_text(three_sections())));
  auto again = compose(bible_text(three_sections()), &first);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again->changes.empty());
  // Compares the whole book and not just its chapters: a rebuild that only made new ids would fail
  // here.
  EXPECT_EQ(again->book, first.book);
  EXPECT_TRUE(again->new_pictures.empty());
}

TEST(CompanionCompose, ChangedSourcesReplaceUntouchedChaptersAndTheirPictures) {
  Stored first = stored_after(compose(bible_text(three_sections())));
  const std::string old_picture = first.book.assets.at(0).id;
  // Only the coast and the horizon label differ from the first composition. The houses text must
  // stay equal to the one in three_sections(), or a third change would be reported.
  const std::string changed = bible_section("b-coast", "The Coast", "Salt flats.", picture_json(kBlue)) +
                              "," + bible_section("b-houses", "Houses", "Three houses rule.");
  auto rebuilt = compose(bible_text(changed, "After Book Three"), &first);
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.error();
  EXPECT_EQ(kinds(*rebuilt), (std::vector<std::string>{"replaced:How far this goes", "replaced:The Coast"}));
  ASSERT_EQ(rebuilt->book.assets.size(), 1u);
  EXPECT_NE(rebuilt->book.assets[0].id, old_picture);  // the red picture left with its chapter
  EXPECT_EQ(rebuilt->new_pictures.begin()->second, kBlue);
  EXPECT_EQ(rebuilt->book.metadata.world_companion->managed_assets.size(), 1u);
  EXPECT_EQ(rebuilt->changes[1].before, first.book.sections[1]);
}

TEST(CompanionCompose, AnEditedChapterIsKeptAndReportedOnlyWhenSomethingNewHappens) {
  Stored first = stored_after(compose(bible_text(three_sections())));
  Stored edited = first;
  // A new title alone is enough to make the chapter the author's. The rebuild then reports it as
  // kept and leaves every section as it stands.
  chapter_at(edited.book, 2).title = "Houses, as I see them";
  auto once = compose(bible_text(three_sections()), &edited);
  ASSERT_TRUE(once.ok()) << once.error();
  EXPECT_EQ(kinds(*once), (std::vector<std::string>{"kept:Houses, as I see them"}));
  EXPECT_EQ(once->book.sections, edited.book.sections);
  // Storing the result matters: the record now remembers that this edit was reported, so the next
  // rebuild with the same sources says nothing.
  Stored kept = stored_after(once, &edited);
  auto quiet = compose(bible_text(three_sections()), &kept);
  ASSERT_TRUE(quiet.ok());
  EXPECT_TRUE(quiet->changes.empty());

  // Its source changes: reported once more, with the chapter as it would be made now.
  const std::string newer =
      bible_section("b-coast", "The Coast", "Salt flats.\n\nGulls over the harbour.", picture_json(kRed)) +
      "," + bible_section("b-houses", "Houses", "Four houses.");
  auto moved_on = compose(bible_text(newer), &kept);
  ASSERT_TRUE(moved_on.ok());
  ASSERT_EQ(kinds(*moved_on), (std::vector<std::string>{"kept:Houses, as I see them"}));
  // The after chapter is only an offer: it shows "Four houses." made from the new source, while
  // the book checked below still has the author's version.
  const auto& after = std::get<model::Chapter>(*moved_on->changes[0].after);
  EXPECT_EQ(std::get<model::Paragraph>(after.nodes.at(0)).runs.at(0).text, "Four houses.");
  EXPECT_EQ(chapter_at(moved_on->book, 2).title, "Houses, as I see them");
}

// A chapter whose picture the author took out of the book is theirs, even when an earlier chapter
// of the same rebuild brings the same picture back under the same name.
TEST(CompanionCompose, AChapterWhosePictureTheAuthorRemovedIsTheirsWhateverTheRebuildAdds) {
  const std::string coast = bible_section("b-coast", "The Coast", "Salt flats.", picture_json(kRed));
  // The houses come before the coast, so that the rebuild adds the red picture again before it
  // judges the coast. A check against the book as it grows would find the picture and take the
  // coast for untouched; the check must look at the book as stored.
  Stored first =
      stored_after(compose(bible_text(bible_section("b-houses", "Houses", "Three houses.") + "," + coast)));
  ASSERT_EQ(first.book.assets.size(), 1u);
  // The image node in the coast chapter stays and now points to an asset that is gone, both from
  // the book and from the picture files.
  first.book.assets.clear();
  first.pictures.clear();
  auto rebuilt = compose(
      bible_text(bible_section("b-houses", "Houses", "Three houses.", picture_json(kRed)) + "," + coast),
      &first);
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.error();
  EXPECT_EQ(kinds(*rebuilt), (std::vector<std::string>{"replaced:Houses", "kept:The Coast"}));
  EXPECT_TRUE(rebuilt->book.metadata.world_companion->sections.at(2).author_owned);
}

TEST(CompanionCompose, ADeletedChapterStaysDeletedUntilTheAuthorMakesItAgain) {
  Stored first = stored_after(compose(bible_text(three_sections())));
  Stored deleted = first;
  // A copy, since pop_back destroys the chapter and the test puts it back later.
  const model::Section houses = deleted.book.sections[2];
  deleted.book.sections.pop_back();
  auto once = compose(bible_text(three_sections()), &deleted);
  ASSERT_TRUE(once.ok()) << once.error();
  ASSERT_EQ(kinds(*once), (std::vector<std::string>{"keptDeleted:Houses"}));
  EXPECT_FALSE(once->changes[0].before.has_value());
  EXPECT_EQ(once->book.sections.size(), 2u);
  Stored still = stored_after(once, &deleted);
  auto quiet = compose(bible_text(three_sections()), &still);
  ASSERT_TRUE(quiet.ok());
  EXPECT_TRUE(quiet->changes.empty());

  // The chapter returns exactly as it was first made, yet it is reported as kept and marked as the
  // author's: once deleted, it does not go back to being an untouched chapter.
  still.book.sections.push_back(houses);
  auto back = compose(bible_text(three_sections()), &still);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(kinds(*back), (std::vector<std::string>{"kept:Houses"}));
  EXPECT_TRUE(back->book.metadata.world_companion->sections.back().author_owned);
}

TEST(CompanionCompose, AChapterMovedIntoAVolumeIsTheAuthorsAndNeverReplaced) {
  Stored first = stored_after(compose(bible_text(three_sections())));
  Stored moved = first;
  model::Volume volume;
  volume.id = "vol";
  volume.title = "Part of it";
  // The chapter itself is unchanged and only its place differs: it is no longer at the top level,
  // where composition put it. That alone makes it the author's, so the new houses text does not
  // reach it.
  volume.sections = {moved.book.sections[2]};
  moved.book.sections[2] = volume;
  const std::string newer =
      bible_section("b-coast", "The Coast", "Salt flats.\n\nGulls over the harbour.", picture_json(kRed)) +
      "," + bible_section("b-houses", "Houses", "Four.");
  auto rebuilt = compose(bible_text(newer), &moved);
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.error();
  EXPECT_EQ(kinds(*rebuilt), (std::vector<std::string>{"kept:Houses"}));
  EXPECT_EQ(rebuilt->book.sections, moved.book.sections);
}

TEST(CompanionCompose, ARemovedSourceTakesItsUntouchedChapterAndLeavesAnOwnedOne) {
  Stored first = stored_after(compose(bible_text(three_sections())));
  // The coast leaves the bible untouched: its chapter and picture go.
  auto gone = compose(bible_text(bible_section("b-houses", "Houses", "Three houses rule.")), &first);
  ASSERT_TRUE(gone.ok()) << gone.error();
  ASSERT_EQ(kinds(*gone), (std::vector<std::string>{"removed:The Coast"}));
  EXPECT_FALSE(gone->changes[0].after.has_value());
  EXPECT_TRUE(gone->changes[0].after_images.empty());
  EXPECT_EQ(gone->book.sections.size(), 2u);
  EXPECT_TRUE(gone->book.assets.empty());
  // The record keeps entries for the horizon and the houses only: it forgets a removed source
  // whose chapter was untouched.
  EXPECT_EQ(gone->book.metadata.world_companion->sections.size(), 2u);

  // The same with the author's own version of the chapter: it stays, its source is "removed".
  Stored owned = first;
  chapter_at(owned.book, 1).title = "My coast";
  auto kept = compose(bible_text(bible_section("b-houses", "Houses", "Three houses rule.")), &owned);
  ASSERT_TRUE(kept.ok());
  ASSERT_EQ(kinds(*kept), (std::vector<std::string>{"kept:My coast"}));
  // No source is left to make a chapter from, so after is empty. The record entry stays for an
  // owned chapter, with "removed" in place of a hash.
  EXPECT_FALSE(kept->changes[0].after.has_value());
  EXPECT_EQ(kept->book.sections.size(), 3u);
  EXPECT_EQ(kept->book.assets.size(), 1u);  // still used by the author's chapter
  EXPECT_EQ(kept->book.metadata.world_companion->sections[1].source_hash, "removed");
}

TEST(CompanionCompose, RefusalsNameWhatToRepair) {
  Stored first = stored_after(compose(bible_text(three_sections())));
  struct Case {
    std::string bible;
    std::function<void(Stored&)> change;  // applied to the stored companion; none: a first composition
    std::string message;
  };
  const std::string plain = bible_section("a", "A", "text");
  // Each case spoils one thing in an otherwise usable input, so that its message belongs to one
  // check. A section with the id "sorvel-companion-horizon" is refused because that id belongs to
  // the horizon chapter, and a second chapter would share its identity.
  const std::vector<Case> cases = {
      {R"({"horizonLabel":"H","sections":[)" + plain + "]}", nullptr,
       "Build the Bible with explicit source choices before making a companion."},
      {bible_text(plain, "  "), nullptr, "Build the Bible at a chosen horizon first."},
      {bible_text(bible_section("sorvel-companion-horizon", "A", "x")), nullptr,
       "Bible section identities are missing or duplicated. Rebuild the Bible first."},
      {bible_text(bible_section("a", "A", "")), nullptr,
       "There is no saved Bible content to make a companion from."},
      {bible_text(bible_section("a", "A", "",
                                picture_json(kRed).substr(0, picture_json(kRed).size() - 1) +
                                    R"(,"branchLabel":"Branch: Dark"})")),
       nullptr, "A Bible picture belongs to a different branch. Rebuild the Bible first."},
      {bible_text(plain), [](Stored& s) { s.book.metadata.world_companion.reset(); },
       "This project is not a recorded World companion. Choose its original companion project."},
      {bible_text(plain), [](Stored& s) { s.book.metadata.world_companion->world_id = "other"; },
       "This companion belongs to a different World or branch, or needs a compatible Sorvel."},
      {bible_text(plain),
       [](Stored& s) { s.book.metadata.experimental_branch = model::ExperimentalBranch{}; },
       "Choose a companion project, not a working experimental branch."},
      {bible_text(plain), [](Stored& s) { s.book.sections.push_back(s.book.sections[0]); },
       "Companion chapter identities are missing or duplicated. Repair them before rebuilding."},
      {bible_text(plain),
       [](Stored& s) {
         // The twin differs from the first asset in its id, and in its file name only by letter
         // case; a file system that ignores case would keep both in one file.
         model::ImageAsset twin = s.book.assets[0];
         twin.id = "twin";
         for (char& c : twin.filename) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         // The twin needs bytes of its own, or the refusal could be for a missing picture instead.
         s.pictures[twin.filename] = "x";
         s.book.assets.push_back(twin);
       },
       "Companion image identities are missing or duplicated. Repair them before rebuilding."},
      // Letter case beyond ASCII counts too: "Ä" and "ä" name the same file.
      {bible_text(plain),
       [](Stored& s) {
         for (const char* name : {"\u00c4rmel.png", "\u00e4rmel.png"}) {
           s.book.assets.push_back({std::string("own-") + name, name, "image/png", {}, {}, {}});
           s.pictures[name] = "x";
         }
       },
       "Companion image identities are missing or duplicated. Repair them before rebuilding."},
      {bible_text(plain), [](Stored& s) { s.pictures.clear(); },
       "The companion picture is missing: " + first.book.assets[0].filename},
      {bible_text(plain), [](Stored& s) { s.book.metadata.world_companion->sections[0].source_hash = "abc"; },
       "The companion generation record is damaged. Restore its original project before rebuilding."},
      {bible_text(plain),
       [](Stored& s) { s.book.metadata.world_companion->managed_assets[0].asset.id = "x"; },
       "The companion image record is damaged. Restore its original project before rebuilding."},
  };
  for (const Case& c : cases) {
    // Each case changes a fresh copy, so no damage carries over to the next. A case without a
    // change passes no companion at all and tests the first composition.
    Stored stored = first;
    if (c.change) c.change(stored);
    auto composed = compose(c.bible, c.change ? &stored : nullptr);
    ASSERT_FALSE(composed.ok()) << c.message;
    EXPECT_EQ(composed.error(), c.message);
  }
}

TEST(CompanionCompose, DamagedOrChangedPicturesAreRefused) {
  const auto section = bible_of(bible_text(bible_section("a", "A", "", picture_json(kRed)))).sections[0];
  auto damaged = section;
  // Base64 with padding comes in groups of four characters, so a text one short counts as damaged.
  damaged.illustration->png_base64.pop_back();  // the final padding is missing
  auto changed = section;
  // Puts a different first digit in either case: an "a" becomes "b" and anything else becomes "a".
  // The picture still decodes but no longer matches its recorded hash.
  changed.illustration->sha256[0] = changed.illustration->sha256[0] == 'a' ? 'b' : 'a';
  for (const auto& [picture, message] : std::vector<std::pair<model::SeriesBibleSection, std::string>>{
           {damaged, "A captured Bible picture is damaged."},
           {changed, "A captured Bible picture changed. Rebuild the Bible."}}) {
    CompositionContext context{{}, "rec", {}, {}, {}};
    auto made = compose_companion_chapter(picture, "rec", context);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), message);
  }
  // Only the Base64 text changing leaves the source hash alone.
  auto a = bible_of(bible_text(bible_section("a", "A", "", picture_json(kRed)))).sections[0];
  auto b = a;
  b.illustration->png_base64 = "AAAA";
  EXPECT_EQ(model::bible_section_source_hash(a), model::bible_section_source_hash(b));
}

TEST(CompanionCompose, ChangesAreWrittenWithEveryMemberInOrder) {
  auto composed = compose(bible_text(three_sections()));
  ASSERT_TRUE(composed.ok());
  const std::string added = change_text(composed->changes[2]);
  EXPECT_EQ(added.rfind(R"({"kind":"added","title":"Houses","before":null,"after":{"kind":"chapter",)", 0),
            0u)
      << added;
  // The closing brace in the searched text shows that afterImages is the last member, and that it
  // is written even when empty.
  EXPECT_NE(added.find(R"("afterImages":{}})"), std::string::npos);
  // Missing chapters are written as null and an empty map as {}; no member is left out.
  CompanionChange removed{"keptDeleted", "Gone", std::nullopt, std::nullopt, {}};
  EXPECT_EQ(change_text(removed),
            R"({"kind":"keptDeleted","title":"Gone","before":null,"after":null,"afterImages":{}})");
}

}  // namespace
}  // namespace sorvel::companion
