// The companion generation record a companion book keeps in its metadata, with its sections and
// pictures: closed records, a positional form of every element, and the written form the save
// guard compares.
#include "model/bible/companion.hpp"

#include "model/book/book.hpp"
#include "model/hash/sha256.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// The two-letter digest is enough for these tests because reading does not judge a digest's form;
// that is left to check_companion_record.
const char* kAsset = R"({"asset":{"id":"wc-1","filename":"a.png","mimeType":"image/png"},"sha256":"ab"})";
// Its id is the chapterId that section() writes, so the two agree in the records built below.
const char* kChapter = R"({"kind":"chapter","id":"wc-c","title":"The Tower","nodes":[]})";

// Builds a section's text with its seven keys. The extra text goes in just before the closing
// brace and must therefore begin with a comma, as in ,"pinned":true, which makes an eighth key.
std::string section(const std::string& extra = "") {
  return R"({"sourceId":"s1","chapterId":"wc-c","sourceHash":"removed","baseline":)" + std::string(kChapter) +
         R"(,"assets":[)" + kAsset + R"(],"authorOwned":false,"authorDeleted":true)" + extra + "}";
}

// Builds a record that leaves out branchLabel and horizon, the two keys that may be absent, so a
// row can add them through extra without repeating a key. As in section(), extra begins with a
// comma.
std::string record(const std::string& extra = "") {
  return R"({"version":1,"id":"c","bookId":"b","worldId":"w","horizonLabel":"Book 2","sections":[)" +
         section() + R"(],"managedAssets":[)" + kAsset + "]" + extra + "}";
}

TEST(CompanionRecords, FollowTheirKeyTables) {
  // A record by position, in the order the unknown-key message lists the names: the nulls in
  // places five and seven are branchLabel and horizon.
  const std::string nine = R"([7,"c","b","w",null,"h",null,[],[]])";
  // These records are closed, so an extra key is refused at each level, and the message lists the
  // permitted names. An array must have its full count: eight elements are too few even though
  // only the last list is missing. Version 7 is accepted here, since reading checks the number's
  // type and range but not whether the version is supported.
  testing::run_cases({
      {"record without label or horizon", value_error<CompanionRecord>, record(), ""},
      {"nulls for label and horizon", value_error<CompanionRecord>,
       record(R"(,"branchLabel":null,"horizon":null)"), ""},
      {"without managed assets", value_error<CompanionRecord>,
       R"({"version":1,"id":"c","bookId":"b","worldId":"w","horizonLabel":"h","sections":[]})",
       "missing field `managedAssets`"},
      {"an unknown key", value_error<CompanionRecord>, record(R"(,"note":"x")"),
       "unknown field `note`, expected one of `version`, `id`, `bookId`, `worldId`, `branchLabel`, "
       "`horizonLabel`, `horizon`, `sections`, `managedAssets`"},
      {"version -1", value_error<CompanionRecord>, R"({"version":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"version 1.5", value_error<CompanionRecord>, R"({"version":1.5})",
       "invalid type: floating point `1.5`, expected u32"},
      {"horizon past 32 bits", value_error<CompanionRecord>, R"({"horizon":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"version 7 with nulls in the fifth and seventh place", value_error<CompanionRecord>, nine, ""},
      {"eight elements", value_error<CompanionRecord>, R"([1,"c","b","w",null,"h",null,[]])",
       "invalid length 8, expected struct CompanionRecord with 9 elements"},
      {"ten elements", value_error<CompanionRecord>, R"([1,"c","b","w",null,"h",null,[],[],1])",
       "invalid length 10, expected fewer elements in array"},
      {"sections null", value_error<CompanionRecord>, R"({"sections":null})",
       "invalid type: null, expected a sequence"},
      {"section without authorDeleted", value_error<CompanionSection>,
       R"({"sourceId":"s","chapterId":"c","sourceHash":"h","baseline":)" + std::string(kChapter) +
           R"(,"assets":[],"authorOwned":true})",
       "missing field `authorDeleted`"},
      {"section with an eighth key", value_error<CompanionSection>, section(R"(,"pinned":true)"),
       "unknown field `pinned`, expected one of `sourceId`, `chapterId`, `sourceHash`, `baseline`, `assets`, "
       "`authorOwned`, `authorDeleted`"},
      {"section of six elements", value_error<CompanionSection>,
       R"(["s","c","h",)" + std::string(kChapter) + R"(,[],false])",
       "invalid length 6, expected struct CompanionSection with 7 elements"},
      {"flag as a word", value_error<CompanionSection>, R"({"authorOwned":"false"})",
       "invalid type: string \"false\", expected a boolean"},
      {"asset with a third key", value_error<CompanionAsset>,
       R"({"asset":["i","f","image/png",null,null,null],"sha256":"ab","kind":"x"})",
       "unknown field `kind`, expected `asset` or `sha256`"},
      {"asset null", value_error<CompanionAsset>, R"({"asset":null})",
       "invalid type: null, expected struct ImageAsset"},
      {"asset as text", value_error<CompanionAsset>, R"({"asset":"a.png"})",
       "invalid type: string \"a.png\", expected struct ImageAsset"},
  });
  const CompanionRecord positional = value_read<CompanionRecord>(nine);
  EXPECT_EQ(positional.version, 7u);
  EXPECT_FALSE(positional.branch_label);
  EXPECT_FALSE(positional.horizon);
}

TEST(CompanionRecords, WrittenFormKeepsHorizonAndDropsAnAbsentLabel) {
  CompanionRecord read = value_read<CompanionRecord>(record());
  EXPECT_FALSE(read.branch_label);
  EXPECT_FALSE(read.horizon);
  ASSERT_EQ(read.sections.size(), 1u);
  EXPECT_TRUE(read.sections[0].author_deleted);
  EXPECT_EQ(read.managed_assets.at(0).asset.id, "wc-1");
  const std::string written = json::write_compact(read);
  // Searching backwards from position 0 can only match at the start, so a result of 0 means the
  // text begins with this prefix. The two absent values are treated differently: horizon is
  // written as null, while branchLabel has no key at all.
  EXPECT_EQ(written.rfind(R"({"version":1,"id":"c","bookId":"b","worldId":"w","horizonLabel":"Book 2",)"
                          R"("horizon":null,"sections":[)",
                          0),
            0u)
      << written;
  EXPECT_NE(written.find(R"("authorOwned":false,"authorDeleted":true)"), std::string::npos);
  testing::expect_round_trip(read);

  // With both values present, branchLabel takes its place between worldId and horizonLabel. The
  // horizon is the largest 32-bit unsigned number, one below the 4294967296 refused earlier.
  // Emptied lists are still written as [], because the reader requires managedAssets to be
  // present.
  read.branch_label = "Draft B";
  read.horizon = 4294967295u;
  read.sections.clear();
  read.managed_assets.clear();
  EXPECT_EQ(
      json::write_compact(read),
      R"({"version":1,"id":"c","bookId":"b","worldId":"w","branchLabel":"Draft B","horizonLabel":"Book 2",)"
      R"("horizon":4294967295,"sections":[],"managedAssets":[]})");
  testing::expect_round_trip(read);
}

TEST(CompanionRecords, HeldByTheBookMetadata) {
  // Left open on purpose: each use appends the companion value and then the closing brace.
  const std::string head = R"({"title":"T","authorName":"A","language":"en","worldCompanion":)";
  EXPECT_EQ(value_error<BookMetadata>(head + "null}"), "");
  // The companion's own error comes through the metadata reader unchanged, with nothing added
  // about where it occurred.
  EXPECT_EQ(value_error<BookMetadata>(head + R"({"a":1}})"),
            "unknown field `a`, expected one of `version`, `id`, `bookId`, `worldId`, `branchLabel`, "
            "`horizonLabel`, `horizon`, `sections`, `managedAssets`");
  const BookMetadata metadata = value_read<BookMetadata>(head + record() + "}");
  ASSERT_TRUE(metadata.world_companion);
  EXPECT_EQ(metadata.world_companion->id, "c");
  EXPECT_FALSE(value_read<BookMetadata>(head + "null}").world_companion);
  // Metadata without a companion is written without the key, not with null.
  EXPECT_EQ(
      json::write_compact(value_read<BookMetadata>(R"({"title":"T","authorName":"A","language":"en"})")),
      R"({"title":"T","authorName":"A","language":"en"})");
}

TEST(CompanionRecords, ChapterIdentityAndSourceDigest) {
  // The id is pinned as a literal because it is computed again when a record is checked:
  // check_companion_record refuses a section whose chapter id differs from the one derived from
  // record id and source id. Changing the derivation would make stored records fail that check.
  EXPECT_EQ(companion_chapter_id("abc", "s1"),
            "wc-f13d0e052429d2cda8dae0703e35661e5d1e0904745b10f931b5f3e36f63abb3");
  // The record's id takes part in the result, so the same source section gets different chapter
  // ids in two companions.
  EXPECT_NE(companion_chapter_id("abd", "s1"), companion_chapter_id("abc", "s1"));

  SeriesBibleSection pictured;
  pictured.id = "s1";
  pictured.title = "Places";
  pictured.illustration = BibleIllustration{"iVBORw0", "d1", 2, 3, "A map", std::nullopt};
  const std::string digest = bible_section_source_hash(pictured);
  EXPECT_EQ(digest.size(), 64u);
  // The picture's encoded bytes do not count towards the digest. The picture's own sha256 stands
  // for them, so whoever replaces the bytes must update that field for the change to be noticed.
  SeriesBibleSection other_bytes = pictured;
  other_bytes.illustration->png_base64 = "AAAA";
  EXPECT_EQ(bible_section_source_hash(other_bytes), digest);
  // The plus sign turns each lambda into a plain function pointer; without it the lambdas would
  // have different types and could not form one list. A fresh copy is changed each time, so a
  // difference in the digest comes from that one field.
  for (auto change :
       {+[](BibleIllustration& p) { p.sha256 = "d2"; }, +[](BibleIllustration& p) { p.alt = "A chart"; },
        +[](BibleIllustration& p) { p.width = 4; }}) {
    SeriesBibleSection changed = pictured;
    change(*changed.illustration);
    EXPECT_NE(bible_section_source_hash(changed), digest);
  }
  // Without a picture: the compact written value, keys in byte order.
  SeriesBibleSection plain;
  plain.id = "s1";
  plain.title = "Places";
  // Only id and title appear in the hashed text, so fields left at their defaults do not enter it.
  // A new field that was written even when empty would change the digest of every section like
  // this one.
  EXPECT_EQ(bible_section_source_hash(plain), sha256_hex(R"({"id":"s1","title":"Places"})"));
}

TEST(CompanionRecords, RulesARebuildTrusts) {
  // Sixty-four lower-case hexadecimal digits, the form a digest must have to pass.
  const std::string hex(64, 'a');
  // Builds a record that passes the checks, so a row that changes one thing shows the effect of
  // that thing alone. The chapter id must be derived from this record's id "c" and the source
  // "s1", and the baseline chapter must carry the same id, which is why the baseline is built
  // after it.
  auto sound = [&] {
    CompanionRecord r;
    r.version = 1;
    r.id = "c";
    r.book_id = "b";
    r.world_id = "w";
    CompanionSection s;
    s.source_id = "s1";
    s.chapter_id = companion_chapter_id("c", "s1");
    s.baseline =
        value_read<Section>(R"({"kind":"chapter","id":")" + s.chapter_id + R"(","title":"t","nodes":[]})");
    s.source_hash = hex;
    // A section may refer to a picture with an id such as "pic", but the same id is refused among
    // the managed pictures, which need a generated one like "wc-1".
    s.assets = {CompanionAsset{ImageAsset{"pic", "p.png", "image/png", {}, {}, {}}, hex}};
    r.sections = {s};
    r.managed_assets = {CompanionAsset{ImageAsset{"wc-1", "p.png", "image/png", {}, {}, {}}, hex}};
    return r;
  };
  const std::string sections(kCompanionSectionsDamaged), images(kCompanionImagesDamaged);
  struct Row {
    const char* name;
    void (*change)(CompanionRecord&);
    std::string error;
  };
  // A source hash is either a lower-case digest of full length or the word "removed". The
  // upper-case row has the right length and still fails. Repeating a source or a managed picture
  // is refused too. The last row damages both parts and expects the message for sections, which
  // fixes the order of the checks.
  const std::vector<Row> rows = {
      {"sound", [](CompanionRecord&) {}, ""},
      {"source removed", [](CompanionRecord& r) { r.sections[0].source_hash = "removed"; }, ""},
      {"upper-case digest", [](CompanionRecord& r) { r.sections[0].source_hash = std::string(64, 'A'); },
       sections},
      {"short digest", [](CompanionRecord& r) { r.sections[0].source_hash = "abc"; }, sections},
      {"another chapter id", [](CompanionRecord& r) { r.sections[0].chapter_id = "wc-x"; }, sections},
      {"baseline of another id",
       [](CompanionRecord& r) { std::get<Chapter>(r.sections[0].baseline).id = "other"; }, sections},
      {"blank picture id", [](CompanionRecord& r) { r.sections[0].assets[0].asset.id = " "; }, sections},
      {"same source twice", [](CompanionRecord& r) { r.sections.push_back(r.sections[0]); }, sections},
      {"managed picture not generated", [](CompanionRecord& r) { r.managed_assets[0].asset.id = "pic"; },
       images},
      {"managed picture twice", [](CompanionRecord& r) { r.managed_assets.push_back(r.managed_assets[0]); },
       images},
      {"sections judged first",
       [](CompanionRecord& r) {
         r.managed_assets[0].sha256 = "x";
         r.sections[0].source_id = "";
       },
       sections},
  };
  for (const Row& row : rows) {
    // A new record for each row keeps one row's damage from reaching the next.
    CompanionRecord r = sound();
    row.change(r);
    auto checked = check_companion_record(r);
    EXPECT_EQ(checked ? std::string() : checked.error(), row.error) << row.name;
  }

  const CompanionRecord r = sound();
  // The owner check compares the book, the world and the branch label. This record has no label,
  // so only an absent one matches, and "Draft" is refused.
  EXPECT_TRUE(check_companion_owner(r, "b", "w", std::nullopt).ok());
  EXPECT_EQ(check_companion_owner(r, "b", "w", std::string("Draft")).error(), kCompanionOwnerRefused);
  EXPECT_FALSE(check_companion_owner(r, "b2", "w", std::nullopt).ok());
  EXPECT_FALSE(check_companion_owner(r, "b", "w2", std::nullopt).ok());
  // Version 7 could be read, but the owner check turns it away even when book, world and label
  // match, so this is where an unknown version is stopped.
  CompanionRecord newer = r;
  newer.version = 7;
  EXPECT_FALSE(check_companion_owner(newer, "b", "w", std::nullopt).ok());
}

}  // namespace
}  // namespace sorvel::model
