// The audiobook script package through its command: a new dated folder per export, the files in
// their order and form, SSML that xmllint reads, and the manifest's counts.
#include <gtest/gtest.h>

#include "src/export/audiobook/audiobook_exporter.hpp"
#include "src/export/common/folders/export_folders.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "tests/narration/narration_fixture.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::narration_testing {
namespace {

namespace fs = std::filesystem;
using persistence::testing::read_text;

TEST_F(NarrationAppTest, AnAudiobookPackageIsWrittenIntoANewFolderEachTime) {
  // The entry has to be stored before the export, since both the SSML substitution and the
  // dictionary part of the sheet are checked against it below.
  ok("pronunciation_set", with_book(R"("entry":{"term":"mill","phonetic":"mil","ipa":"mɪl"})"));
  const auto first = ok("export_audiobook", with_book());
  const fs::path folder(first["folder"].as_string());
  EXPECT_EQ(folder, book / "exports" / (exporting::utc_date_text() + "-audiobook"));
  std::vector<std::string> names;
  for (const auto& f : first["files"].as_array()) {
    names.push_back(f["file"].as_string());
    EXPECT_TRUE(f["ok"].as_bool());
    // For a written file this field holds the full path under the folder the command reports, so a
    // path to any other folder the export worked in would fail here.
    EXPECT_EQ(f["pathOrError"].as_string(), (folder / f["file"].as_string()).string());
  }
  // Comparing whole vectors checks order as well as content: opening credits, a text and SSML pair
  // for each chapter, closing credits, the sheet, then the manifest. A title of only punctuation,
  // "?!", gives no usable file name, so "untitled" stands in.
  EXPECT_EQ(names,
            (std::vector<std::string>{"opening-credits.txt", "chapter-01-one.txt", "chapter-01-one.ssml",
                                      "chapter-02-two.txt", "chapter-02-two.ssml", "chapter-03-untitled.txt",
                                      "chapter-03-untitled.ssml", "closing-credits.txt",
                                      "pronunciation-sheet.txt", "manifest.json"}));
  // Missing details leave their sentence in place with a gap, so the space after "by" is part of
  // the expected text. The narrator gets a ruled blank instead.
  EXPECT_EQ(read_text(folder / "opening-credits.txt"), "T\nWritten by \nNarrated by ______\n");
  EXPECT_EQ(read_text(folder / "closing-credits.txt"),
            "This has been \"T\", written by .\nCopyright \u00a9 . All rights reserved.\n");
  EXPECT_EQ(read_text(folder / "chapter-01-one.txt"),
            "Chapter 1. One.\n\nThe mill stood by the river.\n\nShe waited.\n");
  // With --noout, xmllint prints only complaints, and 2>&1 brings them into the captured output.
  // The echo runs only on exit status zero, so exactly "read" means the file parsed and nothing
  // was reported. This proves well-formed XML, not valid SSML.
  EXPECT_EQ(test_support::run("xmllint --noout '" + (folder / "chapter-01-one.ssml").string() +
                              "' 2>&1 && echo read"),
            "read\n");
  // The alias comes from the phonetic spelling, not from the IPA, which appears only in the sheet.
  EXPECT_NE(read_text(folder / "chapter-01-one.ssml").find(R"(<sub alias="mil">mill</sub>)"),
            std::string::npos);
  EXPECT_EQ(read_text(folder / "pronunciation-sheet.txt"),
            "Pronunciation sheet \u2014 T\n\nDictionary:\n  mill \u2014 mil (IPA: m\u026al)\n\n"
            "Needs a pronunciation:\n  (nothing found)\n");
  const auto manifest = *json::parse(read_text(folder / "manifest.json"));
  EXPECT_EQ(manifest["chapters"].size(), 3u);
  EXPECT_EQ(manifest["chapters"][0]["index"].as_uint(), 1u);
  EXPECT_EQ(manifest["chapters"][0]["ssmlFile"].as_string(), "chapter-01-one.ssml");
  // The 11 are the spoken words of chapter one, heading included: "Chapter 1. One." is 3, "The
  // mill stood by the river." is 6 and "She waited." is 2.
  EXPECT_EQ(manifest["totalWords"].as_uint(), 11u + 1u + 1u);  // "Two." and "?!" are a word each
  EXPECT_EQ(manifest["pronunciationCount"].as_uint(), 1u);
  // The first 14 characters pin the two-space indent and the title as first key, which parsing the
  // JSON would not show.
  EXPECT_EQ(read_text(folder / "manifest.json").substr(0, 14), "{\n  \"title\": \"");

  // Kept so that the second export, made on the same day, can be shown to take a "-2" folder and
  // leave the first package unchanged.
  const std::string before = read_text(folder / "manifest.json");
  const auto second = ok("export_audiobook", with_book());
  EXPECT_EQ(fs::path(second["folder"].as_string()).filename(), folder.filename().string() + "-2");
  EXPECT_EQ(read_text(folder / "manifest.json"), before);
  EXPECT_EQ(refused("export_audiobook", R"({"projectPath":"/no/such/book"})"),
            "Project folder not found: /no/such/book");
}

// A front- or back-matter section without a title is read by the words of its role.
TEST_F(NarrationAppTest, UntitledMatterIsReadByTheWordsOfItsRole) {
  std::string text = persistence::testing::book_text();
  const std::string one = R"({"kind":"chapter","id":"c1","title":"One","labels":[],"nodes":[]})";
  const std::string para = R"([{"kind":"paragraph","id":"p","runs":[{"text":"Words."}]}])";
  // The new sections go on either side of chapter c1, so they are numbered 1 and 3. One has no
  // title at all and the other a single space, and both must count as untitled. The literal in
  // "one" must match the book text exactly, or find returns npos and replace throws.
  text.replace(text.find(one), one.size(),
               R"({"kind":"front_matter","id":"f","role":"half_title","nodes":)" + para + "}," + one +
                   R"(,{"kind":"back_matter","id":"b","role":"full_page_image","title":" ","nodes":)" + para +
                   "}");
  book = make_project("Matter", text);
  const auto exported = ok("export_audiobook", with_book());
  const fs::path folder(exported["folder"].as_string());
  // The role's underscores become spaces and its words are capitalised: half_title is read as
  // "Half Title", and the file name is made from that.
  EXPECT_EQ(read_text(folder / "chapter-01-half-title.txt"), "Half Title.\n\nWords.\n");
  EXPECT_EQ(read_text(folder / "chapter-03-full-page-image.txt"), "Full Page Image.\n\nWords.\n");
  const auto manifest = *json::parse(read_text(folder / "manifest.json"));
  EXPECT_EQ(manifest["chapters"][0]["title"].as_string(), "Half Title");
}

// The sheet lists what the writing desk finds in the chapters: the names seen three times, then
// the recurring terms, less every word the dictionary already holds (compared by term key).
// Headings and one-off capitalised words are not asked about.
TEST_F(NarrationAppTest, ThePronunciationSheetAsksAboutTheBooksNamesThenItsTerms) {
  std::string text = persistence::testing::book_text();
  const std::string one = R"({"kind":"chapter","id":"c1","title":"One","labels":[],"nodes":[]})";
  // Anna, Bob (once as "Bob's") and beacon each occur three times. Marguerite occurs once,
  // "Harbour Lights" only in the heading, and "Then" three times but only to open a sentence, so
  // none of these may reach the sheet.
  text.replace(text.find(one), one.size(),
               R"({"kind":"chapter","id":"c1","title":"Harbour Lights","labels":[],"nodes":[)"
               R"({"kind":"paragraph","id":"p1","runs":[{"text":"Then Anna met Bob by the beacon. )"
               R"(Then Anna saw Bob at the beacon. Then Anna left Bob's beacon to Marguerite."}]}]})");
  book = make_project("Names", text);
  // The stray space and the capitals test the term key: " BOB" must still keep Bob off the list of
  // questions. The sheet prints the term as entered, hence three spaces before it below.
  ok("pronunciation_set", with_book(R"("entry":{"term":" BOB","phonetic":"bob"})"));
  const fs::path folder(ok("export_audiobook", with_book())["folder"].as_string());
  EXPECT_EQ(read_text(folder / "pronunciation-sheet.txt"),
            "Pronunciation sheet \u2014 T\n\nDictionary:\n   BOB \u2014 bob\n\n"
            "Needs a pronunciation:\n  Anna\n  beacon\n");
}

// A branch's working copy marks the whole package as that version: the title once, and every
// script spoken, shown and marked up with the label first (so its words count too).
TEST_F(NarrationAppTest, ABranchPackageCarriesItsLabelInTheTitleAndEveryScript) {
  auto loaded = persistence::load_project(book);
  ASSERT_TRUE(loaded) << loaded.error_text();
  // The branch exists only in this copy in memory, so the package is made by calling the exporter
  // directly instead of through the command, which is given a project path.
  model::Book branch = loaded->book;
  branch.metadata.experimental_branch = model::ExperimentalBranch{"b1", "Darker ending", "book-1", ""};
  const std::string label = "Experimental branch: Darker ending";
  const std::string title = "T \u2014 " + label;
  EXPECT_EQ(exporting::export_book_title(branch), title);
  // From here the stored title already ends in the label, so the export below also shows that the
  // label is not added again.
  branch.metadata.title = title;
  EXPECT_EQ(exporting::export_book_title(branch), title);  // never twice

  const auto package = exporting::export_audiobook_package(branch, book);
  ASSERT_TRUE(package) << package.error();
  const fs::path folder(package->folder);
  EXPECT_EQ(read_text(folder / "opening-credits.txt"), title + "\nWritten by \nNarrated by ______\n");
  EXPECT_EQ(read_text(folder / "chapter-01-one.txt"),
            label + "\n\nChapter 1. One.\n\nThe mill stood by the river.\n\nShe waited.\n");
  EXPECT_EQ(read_text(folder / "chapter-02-two.txt"), label + "\n\nTwo.\n");
  // The label is a paragraph of its own ahead of the heading, and a chapter with no body text
  // still gets its heading spoken.
  EXPECT_EQ(read_text(folder / "chapter-02-two.ssml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<speak version=\"1.1\" "
            "xmlns=\"http://www.w3.org/2001/10/synthesis\" xml:lang=\"en-GB\">\n  <p>" +
                label + "</p>\n  <p><s>Two.</s></p>\n</speak>\n");
  const auto manifest = *json::parse(read_text(folder / "manifest.json"));
  EXPECT_EQ(manifest["title"].as_string(), title);
  EXPECT_EQ(manifest["chapters"][1]["wordCount"].as_uint(), 5u);  // the label's four and "Two."
  // The first test's 13 words plus the four-word label in each of three chapters make 25.
  EXPECT_EQ(manifest["totalWords"].as_uint(), 11u + 1u + 1u + 3u * 4u);
  // This compares doubles exactly, so a change to how the minutes are worked out or rounded can
  // fail here even when the word counts still agree.
  EXPECT_EQ(package->total_est_minutes, 0.16);
}

}  // namespace
}  // namespace sorvel::narration_testing
