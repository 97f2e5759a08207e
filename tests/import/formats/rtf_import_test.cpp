// The RTF reader (paragraphs, headings, marks, escapes, skipped groups, pictures) and the RTF
// manuscript it builds into chapters.
#include <gtest/gtest.h>

#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/formats/rtf_manuscript.hpp"
#include "src/import/formats/rtf_reader.hpp"
#include "src/import/formats/text_importer.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::importers {
namespace {

using persistence::testing::make_temp_folder;
using persistence::testing::write_text;

// A 1×1 PNG as RTF hexadecimal digits.
const std::string kPngHex =
    "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8cfc0f01f0005"
    "0001ffa0d8e1a40000000049454e44ae426082";

// Each block as text: "H2:text", "B:text" (bold), "I:text", "BI:text", "P:text", "PIC", "BAD".
std::vector<std::string> blocks(std::string_view rtf) {
  std::vector<std::string> out;
  for (const auto& block : read_rtf_blocks(rtf)) {
    // The picture is looked at before the text, so a picture block gives only its tag and any text
    // or flags on it would not show up in a comparison.
    if (std::holds_alternative<RtfPicture>(block.picture)) {
      out.push_back("PIC");
    } else if (std::holds_alternative<RtfUnreadablePicture>(block.picture)) {
      out.push_back("BAD");
    } else {
      // Marks add up in a fixed order: a level 2 heading that is bold and italic reads
      // "H2BI:text". "P" stands only where all three are absent, so an expected "P:" also asserts
      // that the block is not bold or italic.
      std::string mark = block.heading ? "H" + std::to_string(block.level) : "";
      if (block.bold) mark += "B";
      if (block.italic) mark += "I";
      out.push_back((mark.empty() ? "P" : mark) + ":" + block.text);
    }
  }
  return out;
}

// The first paragraph's runs as "text@points" ("text" alone for no size of its own).
std::vector<std::string> sized_runs(std::string_view rtf, RtfSizes sizes) {
  std::vector<std::string> out;
  // The blocks need a name of their own: looping straight over the runs of a temporary result
  // would leave the loop reading freed memory.
  const auto read = read_rtf_blocks(rtf, sizes);
  // With at(), a document that gives no block throws and fails the test instead of reading past
  // the end of the vector.
  for (const auto& run : read.at(0).runs) {
    std::string size = run.size_pt ? std::to_string(*run.size_pt) : "";
    // std::to_string writes six decimals, and the cut keeps one: 7.5 becomes "7.500000", the point
    // is at index 1, and the first 3 characters give "7.5". Further digits are cut off, not
    // rounded.
    out.push_back(run.text + (size.empty() ? "" : "@" + size.substr(0, size.find('.') + 2)));
  }
  return out;
}

// A word processor sets its body size on every paragraph; the folder's own copy sizes a run in a
// group of its own, whatever its size (12 pt too); a copy saved again elsewhere is measured
// against its body size.
TEST(RtfReader, RunSizesAreMeasuredAgainstTheParagraphTheirOwnGroupOrTheBody) {
  using Runs = std::vector<std::string>;
  struct Case {
    std::string rtf;
    // The runs expected for the same text under each base: the paragraph's prevailing size, the
    // run's own group, and a body of 11 points. Neighbouring runs that end up alike are joined, so
    // the number of runs differs between the columns too.
    Runs most, own_group, body_11pt;
  };
  // \fs counts half-points, so \fs28 is 14 points, and text without it has 12. In the second case
  // most of the paragraph is 14 points: by the paragraph, "A " and "." carry the 12; by own group,
  // only the braced run carries a size; against 11 points, all three do. In the fourth, "twelve"
  // has a group of its own but its neighbours' size, so only the own-group reading keeps it apart.
  // In the last, \plain returns to 12 points, which shows only against the 11-point body.
  const std::vector<Case> cases = {
      {R"({\rtf1 {\fs28 All big}\par})", {"All big"}, {"All big@14.0"}, {"All big@14.0"}},
      {R"({\rtf1 A {\fs28 mostly big text here}.\par})",
       {"A @12.0", "mostly big text here", ".@12.0"},
       {"A ", "mostly big text here@14.0", "."},
       {"A @12.0", "mostly big text here@14.0", ".@12.0"}},
      {R"({\rtf1 \fs22 Body text {\fs32 Big}\par})",
       {"Body text ", "Big@16.0"},
       {"Body text ", "Big@16.0"},
       {"Body text ", "Big@16.0"}},
      {R"({\rtf1 A {\fs24 twelve} and {\fs15 small}\par})",
       {"A twelve and ", "small@7.5"},
       {"A ", "twelve@12.0", " and ", "small@7.5"},
       {"A twelve and @12.0", "small@7.5"}},
      {R"({\rtf1 \fs22 {\fs30 Big}\plain  default\par})",
       {"Big@15.0", " default"},
       {"Big@15.0", " default"},
       {"Big@15.0", " default@12.0"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sized_runs(c.rtf, {}), c.most) << c.rtf;
    EXPECT_EQ(sized_runs(c.rtf, {RtfSizes::Base::own_group}), c.own_group) << c.rtf;
    // The body size is passed in half-points, as \fs writes it: 22 is 11 points.
    EXPECT_EQ(sized_runs(c.rtf, {RtfSizes::Base::body, 22}), c.body_11pt) << c.rtf;
  }
  // The result is in half-points and can be passed on as the body size above. "Big" at 32 is
  // outweighed by the longer text at 22.
  EXPECT_EQ(rtf_body_size(R"({\rtf1 \fs22 Body text {\fs32 Big}\par\pard\plain\fs22 More\par})"), 22);
  // No \fs covers "Plain ", so the default of 24 half-points is the answer, not the only size that
  // is written out.
  EXPECT_EQ(rtf_body_size(R"({\rtf1 Plain {\fs15 small}\par})"), 24);
  // A title longer than the chapter's text is not its body.
  EXPECT_EQ(rtf_body_size(R"({\rtf1 {\fs36\b A Long Title}\par\fs22 Rain.\par})", "A Long Title"), 22);
}

// Blocks are compared whole, so a lost, extra or empty paragraph fails as surely as wrong text.
// Empty paragraphs disappear, but a heading style with no text still gives "H2:". Text that is not
// RTF comes back as one paragraph here; refusing it is left to the functions that build content
// from the blocks.
TEST(RtfReader, ReadsTheDocumentAsBlocks) {
  using Lines = std::vector<std::string>;
  const std::vector<std::pair<std::string, Lines>> cases = {
      {R"({\rtf1 One\par Two})", {"P:One", "P:Two"}},
      {R"({\rtf1\s1 Title\par Body\par})", {"H1:Title", "P:Body"}},
      {R"({\rtf1 \b Bold \b0 plain\par})", {"B:Bold plain"}},
      {R"({\rtf1 {\b Bold}\par plain\par {\i x {\b0 y}} z\par})", {"B:Bold", "P:plain", "I:x y z"}},
      {R"({\rtf1 \i x\par \pard y\par})", {"I:x", "P:y"}},
      {R"({\rtf1 a \{b\} c\\d\par})", {"P:a {b} c\\d"}},
      {R"({\rtf1 \u8220\'93 q\par})", {"P:\u201C q"}},
      {R"({\rtf1\uc0 \u8220\'93\par})", {"P:\u201C\""}},
      {R"({\rtf1\uc2 \u8220 xyz\par})", {"P:\u201Cz"}},
      {R"({\rtf1 \u-10179\u-8704 ?!\par})", {"P:\U0001F600!"}},
      {R"({\rtf1\uc0 \u-10179 x\par})", {"P:\uFFFDx"}},
      {R"({\rtf1 \u-4064?\par})", {"P:\uF020"}},
      {R"({\rtf1{\*\generator Gen;}{\fonttbl{\f0 Times;}}{\colortbl;\red0;}Text\par})", {"P:Text"}},
      {R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt Link}}\par})", {"P:Link"}},
      {R"({\rtf1 a\par\par b\par})", {"P:a", "P:b"}},
      {R"({\rtf1\s2\par})", {"H2:"}},
      {R"({\rtf1 a\tab b\emdash\ldblquote c\par})", {"P:abc"}},
      {R"({\rtf1 caf\'e9 \'85\'93x\'94\par})", {"P:caf\u00E9 \u2026\"x\""}},
      {R"({\rtf1 x\~y\-z\_w\par})", {"P:x\u00A0y\u00ADz-w"}},
      {"{\\rtf1 line one\\\nline two}", {"P:line one", "P:line two"}},
      {"{\\rtf1 wrapped\n{\\b source}\r\n lines\\par}", {"P:wrappedsource lines"}},
      {R"({\rtf1 unclosed \b tail)", {"P:unclosed tail"}},
      {"not rtf at all", {"P:not rtf at all"}},
  };
  for (const auto& [rtf, expected] : cases) EXPECT_EQ(blocks(rtf), expected) << rtf;
}

TEST(RtfReader, KeepsPngOrJpegPicturesAndMarksTheRestUnreadable) {
  // Word processors write a picture twice, the good form in \shppict and a fallback in
  // \nonshppict. The first must be read although \* marks its group as one that may be ignored,
  // and the second must be passed over, or a "BAD" would follow the "PIC".
  const std::string shp = "{\\rtf1{\\*\\shppict{\\pict\\pngblip\\picw1\\pich1 " + kPngHex +
                          "}}{\\nonshppict{\\pict\\wmetafile8 0100090000}}\\par}";
  EXPECT_EQ(blocks(shp), std::vector<std::string>{"PIC"});
  auto read = read_rtf_blocks(shp);
  // The hexadecimal digits have been turned into bytes by now, so what is compared is the file's
  // own signature.
  EXPECT_EQ(std::get<RtfPicture>(read.at(0).picture).bytes.substr(0, 4), "\x89PNG");

  EXPECT_EQ(blocks("{\\rtf1{\\pict\\emfblip 0100}}"), std::vector<std::string>{"BAD"});
  EXPECT_EQ(blocks("{\\rtf1{\\pict\\pngblip 0001020304}}"),
            std::vector<std::string>{"BAD"});  // no PNG signature
  // After \bin the picture's bytes stand raw in the file instead of as digits. Such a picture
  // counts as unreadable even when, as here, the bytes open like a PNG.
  EXPECT_EQ(blocks("{\\rtf1{\\pict\\pngblip\\bin4 \x89PNG}}"), std::vector<std::string>{"BAD"});
  // A picture inside a paragraph splits it in two, and the spaces next to the picture are trimmed
  // from both halves.
  EXPECT_EQ(blocks("{\\rtf1 before {\\pict\\pngblip " + kPngHex + "} after\\par}"),
            (std::vector<std::string>{"P:before", "PIC", "P:after"}));
}

TEST(RtfReader, SavesPicturesOrCountsThemSkipped) {
  const auto folder = make_temp_folder();
  // One object gathers the results over many calls: the folder to write to, the assets saved so
  // far and the number skipped. That is why the counts below build on the earlier calls.
  ImportedPictures pictures;
  pictures.folder = folder / "assets";
  auto read = read_rtf_blocks("{\\rtf1{\\pict\\pngblip " + kPngHex + "}{\\pict\\wmetafile8 01}}");
  ASSERT_EQ(read.size(), 2u);
  auto image = save_rtf_picture(pictures, read[0].picture);
  ASSERT_TRUE(image);
  const auto& node = std::get<model::ImageNode>(*image);
  EXPECT_EQ(node.placement_hint, "block");
  ASSERT_EQ(pictures.assets.size(), 1u);
  // The node holds no file name; its asset id is the only link to the record, and the record leads
  // to the file.
  EXPECT_EQ(node.asset_id, pictures.assets[0].id);
  EXPECT_EQ(pictures.assets[0].mime_type, "image/png");
  // The RTF gives no \picw here, so the width must come from the picture's own bytes.
  EXPECT_EQ(pictures.assets[0].width_px, 1u);
  // The test has not made "assets" itself: saving a picture creates the folder when it is needed.
  EXPECT_TRUE(std::filesystem::exists(folder / "assets" / pictures.assets[0].filename));

  EXPECT_FALSE(save_rtf_picture(pictures, read[1].picture));
  EXPECT_FALSE(save_rtf_picture(pictures, RtfPictureField{}));  // no picture: nothing counted
  EXPECT_EQ(pictures.skipped, 1u);
  // With no folder set, even a good PNG cannot be kept. It gives no node and is counted as
  // skipped, so the loss can still be reported.
  ImportedPictures nowhere;
  EXPECT_FALSE(save_rtf_picture(nowhere, read[0].picture));
  EXPECT_EQ(nowhere.skipped, 1u);
  std::filesystem::remove_all(folder);
}

TEST(RtfManuscript, MakesChaptersAtFirstLevelHeadings) {
  const auto folder = make_temp_folder();
  const auto file = folder / "My Novel (copy).rtf";
  write_text(
      file,
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\s1 Prologue\\par\\pard Once.\\par\\s2 A scene\\par\\pard "
      "\\b Loud.\\b0\\par\\s1 Chapter 1\\par\\pard{\\pict\\pngblip " +
          kPngHex + "}{\\pict\\wmetafile8 01}Then.\\par}");
  std::vector<std::string> stages;
  auto read = read_rtf_manuscript(
      file, folder / "staging",
      [&](std::string_view stage, std::uint32_t, std::uint32_t) { stages.emplace_back(stage); });
  ASSERT_TRUE(read) << read.error();
  // Each stage is reported in this order. The comparison is exact, so a stage reported twice would
  // fail as well.
  EXPECT_EQ(stages, (std::vector<std::string>{"reading", "parsing", "images", "building"}));
  const model::Book& book = read->book;
  EXPECT_EQ(book.metadata.title, "My Novel");
  // The metafile is the one dropped; the PNG beside it is kept.
  EXPECT_EQ(read->pictures_dropped, 1u);
  ASSERT_EQ(book.sections.size(), 2u);
  const auto& first = std::get<model::Chapter>(book.sections[0]);
  EXPECT_EQ(first.title, "Prologue");
  EXPECT_EQ(first.chapter_number, 1u);
  // The first-level heading has become the chapter's title and is not repeated among the nodes.
  // Left are "Once.", the level 2 heading and "Loud."; a second-level heading stays inside its
  // chapter.
  ASSERT_EQ(first.nodes.size(), 3u);
  EXPECT_EQ(std::get<model::Heading>(first.nodes[1]).level, 2);
  const auto& loud = std::get<model::Paragraph>(first.nodes[2]).runs.at(0);
  EXPECT_EQ(loud.bold, true);
  // Plain text leaves bold unset, which is not the same as false.
  EXPECT_FALSE(std::get<model::Paragraph>(first.nodes[0]).runs.at(0).bold.has_value());
  const auto& second = std::get<model::Chapter>(book.sections[1]);
  // The number counts chapters in order and ignores the heading's words: "Chapter 1" is the second
  // chapter here, after the prologue.
  EXPECT_EQ(second.chapter_number, 2u);
  // The picture and "Then." remain; the dropped metafile leaves no empty node behind.
  ASSERT_EQ(second.nodes.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<model::ImageNode>(second.nodes[0]));
  EXPECT_EQ(book.assets.size(), 1u);

  write_text(file, "{\\rtf1 No headings here.\\par}");
  // The progress callback may be null.
  read = read_rtf_manuscript(file, folder / "staging", nullptr);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->book.sections.size(), 1u);
  // Text before or without a first-level heading still needs a chapter, and that chapter does not
  // borrow the title from the file name.
  EXPECT_EQ(std::get<model::Chapter>(read->book.sections[0]).title, "Untitled");

  write_text(file, "{\\rtf1\\par\\par}");
  read = read_rtf_manuscript(file, folder / "staging", nullptr);
  ASSERT_TRUE(read);
  // A document with only empty paragraphs is read successfully as a book without chapters, so
  // callers cannot take success to mean that there is a section.
  EXPECT_TRUE(read->book.sections.empty());
  std::filesystem::remove_all(folder);
}

// The book's title comes from the file name; a name that is only blanks, or that is not valid
// UTF-8, gives the default title.
TEST(TextManuscript, TitleFromTheFileNameOrTheDefault) {
  const auto folder = make_temp_folder();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"My Novel (copy).txt", "My Novel"}, {"   .txt", "Imported Book"}, {"Caf\xE9.txt", "Imported Book"}};
  for (const auto& [name, title] : cases) {
    write_text(folder / name, "Once upon a time.\n");
    auto book = read_text_manuscript(folder / name, ChapterSplit::Never, nullptr);
    ASSERT_TRUE(book) << book.error();
    EXPECT_EQ(book->metadata.title, title) << name;
    ASSERT_EQ(book->sections.size(), 1u);
    // Unsplit plain text is a single chapter that takes the book's title, the default one
    // included.
    EXPECT_EQ(std::get<model::Chapter>(book->sections[0]).title, title) << name;
  }
  write_text(folder / "Caf\xE9.rtf", "{\\rtf1 Text.\\par}");
  auto rtf = read_rtf_manuscript(folder / "Caf\xE9.rtf", folder / "staging", nullptr);
  ASSERT_TRUE(rtf) << rtf.error();
  EXPECT_EQ(rtf->book.metadata.title, "Imported Book");
  std::filesystem::remove_all(folder);
}

// A manuscript is read whole whatever its size: one past the 256 MiB of a book file (sparse, so
// it takes no disk) is read, not refused as unreadable.
TEST(TextManuscript, AFileOfAnySizeIsReadWhole) {
  const auto folder = make_temp_folder();
  // 256 × 1,048,576 + 1 = 268,435,457 bytes, one more than the limit.
  constexpr std::uintmax_t kSize = (std::uintmax_t{256} << 20) + 1;
  // The RTF's one group is skipped whole, so reading it costs no more than its bytes.
  for (const auto& [name, start] : {std::pair{"Large.txt", "{"}, std::pair{"Large.rtf", "{\\fonttbl "}}) {
    write_text(folder / name, start);
    // The file must exist before it is resized. Growing it keeps the opening characters and makes
    // the rest read as zero bytes.
    std::filesystem::resize_file(folder / name, kSize);
  }
  auto text = read_text_manuscript(folder / "Large.txt", ChapterSplit::Never, nullptr);
  ASSERT_TRUE(text) << text.error();
  ASSERT_EQ(text->sections.size(), 1u);
  auto rtf = read_rtf_manuscript(folder / "Large.rtf", folder / "staging", nullptr);
  ASSERT_TRUE(rtf) << rtf.error();
  std::filesystem::remove_all(folder);
}

// A folder named like a manuscript answers with the system's reason, as reading it does.
TEST(TextManuscript, AFolderAnswersWithTheSystemsText) {
  const auto folder = make_temp_folder();
  std::filesystem::create_directories(folder / "Draft.txt");
  std::filesystem::create_directories(folder / "Draft.rtf");
  auto text = read_text_manuscript(folder / "Draft.txt", ChapterSplit::Never, nullptr);
  ASSERT_FALSE(text);
  // On Linux a folder can be opened for reading and only the read fails, with error 21, so the
  // reason has to come from the read as well as from the open.
  EXPECT_EQ(text.error(), "Cannot read file: Is a directory (os error 21)");
  auto rtf = read_rtf_manuscript(folder / "Draft.rtf", folder / "staging", nullptr);
  ASSERT_FALSE(rtf);
  EXPECT_EQ(rtf.error(), "Cannot read file: Is a directory (os error 21)");
  std::filesystem::remove_all(folder);
}

TEST(RtfManuscript, RefusesTextThatIsNotRtfWithItsCode) {
  const auto folder = make_temp_folder();
  write_text(folder / "notes.rtf", "Dear editor,\nthis is plain text.");
  auto read = read_rtf_manuscript(folder / "notes.rtf", folder / "staging", nullptr);
  ASSERT_FALSE(read);
  // The reader itself gives a bare code; the preparation step below turns it into one that carries
  // the file's name, without its folder.
  EXPECT_EQ(read.error(), kNotRtfDocument);
  auto prepared =
      prepare_manuscript(folder / "notes.rtf", folder / "staging", "rtf", ChapterSplit::Automatic, nullptr);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), "IMPORT_NOT_THIS_FORMAT:notes.rtf");
  prepared =
      prepare_manuscript(folder / "missing.rtf", folder / "staging", "rtf", ChapterSplit::Automatic, nullptr);
  ASSERT_FALSE(prepared);
  // A file that cannot be read has a code of its own, distinct from one that was read but is not
  // RTF.
  EXPECT_EQ(prepared.error(), "IMPORT_CANNOT_READ:missing.rtf");

  ImportedPictures pictures;
  EXPECT_FALSE(rtf_to_content_nodes("  plain", pictures));
  auto nodes = rtf_to_content_nodes("{\\rtf1\\s1 T\\par x\\par\\par}", pictures);
  ASSERT_TRUE(nodes);
  // The empty last paragraph adds no node. At this level a first-level heading stays a node; only
  // building the manuscript turns it into a chapter title.
  ASSERT_EQ(nodes->size(), 2u);
  EXPECT_EQ(std::get<model::Heading>((*nodes)[0]).level, 1);
  // White space before the opening brace may be any Unicode white space.
  EXPECT_TRUE(rtf_to_content_nodes("\u00a0\u3000{\\rtf1 x\\par}", pictures));
  std::filesystem::remove_all(folder);
}

// One U+FFFD for each maximal part of an invalid sequence, as Python's and the WHATWG decoders
// give them (the cases of the Unicode Standard's table of U+FFFD substitution among them).
TEST(RtfImport, BadBytesBecomeOneReplacementPerInvalidSequence) {
  // What may follow depends on the lead byte. After ED only 80 to 9F may come, so ED A0 80 breaks
  // at once and each byte is replaced alone: three marks. E2 82 is a good start cut short, so both
  // bytes share one. F1 80 80, E1 80 and C2 are three such starts in a row and give three marks
  // for six bytes. C0 can never lead, so it and the AF after it count separately.
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"a\xffz", "a\uFFFDz"},
      {"\xe2\x82z", "\uFFFDz"},
      {"\xf0\x9f\x98", "\uFFFD"},
      {"\xf0\x9f\x98\x80", "\U0001F600"},
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"\xc0\xaf", "\uFFFD\uFFFD"},
      {"\xe0\x80\xaf", "\uFFFD\uFFFD\uFFFD"},
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a\xf1\x80\x80\xe1\x80\xc2x\x80y\x80\xbfz", "a\uFFFD\uFFFD\uFFFDx\uFFFDy\uFFFD\uFFFDz"},
  };
  // The expected text labels a failure, because the input bytes are not all valid UTF-8 and could
  // garble the message.
  for (const auto& c : cases) EXPECT_EQ(decode_text_lossy(c.bytes), c.text) << c.text;
}

}  // namespace
}  // namespace sorvel::importers
