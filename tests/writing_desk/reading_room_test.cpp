// The reading edition of a book and the placing of readers' evidence on its current paragraphs.
#include "src/domain/writing_desk/reading_room.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "json/record.hpp"
#include "tests/writing_desk/desk_books.hpp"

namespace sorvel::writing_desk_testing {
namespace {

using domain::paragraph_fingerprint;

// Python's own digest of the text split at white space, joined by one space and lower-cased.
std::string python_fingerprint(const std::string& text) {
  // The process ID keeps test processes that run at the same time from using each other's files.
  const std::string script = "/tmp/sorvel-fingerprint-" + std::to_string(::getpid()) + ".py";
  const std::string input = script + ".txt";
  // The text goes through a file and not the command line, so tabs, line ends and letters outside
  // ASCII need no quoting for the shell.
  persistence::testing::write_text(input, text);
  persistence::testing::write_text(
      script,
      "import hashlib,sys\nt=open(sys.argv[1],encoding='utf-8').read()\n"
      "print(hashlib.sha256(' '.join(t.split()).lower().encode()).hexdigest()[:32],end='')\n");
  std::string out;
  // If the pipe cannot be opened or python3 cannot run, `out` stays empty and the caller's
  // comparison shows it.
  if (FILE* pipe = ::popen(("python3 " + script + " " + input).c_str(), "r")) {
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  // Safe to remove only now: pclose has waited for Python to finish reading both files.
  std::remove(script.c_str());
  std::remove(input.c_str());
  return out;
}

// Only chapters with text reach the edition. The blank p2 is dropped, no-break space included, and
// so is "Bare", which has nothing but a scene break; a chapter inside a volume is kept. Outer
// spaces are trimmed but inner ones stay. The count of 6 is two words from "Hello,   world" and
// four from "The lamp went out.", with titles left out.
TEST(ReadingEdition, ChaptersInReadingOrderOfPlainParagraphs) {
  const model::Book book =
      book_of(R"({"kind":"front_matter","id":"f","role":"dedication","nodes":[]},)" +
              chapter("c1", "Dusk",
                      paragraph("p1", "  Hello,   world  ") + R"(,{"kind":"scene_break","id":"s1"},)" +
                          paragraph("p2", " \u00a0 ")) +
              R"(,{"kind":"Part","id":"part","title":"Two"},)" +
              chapter("c2", "Bare", R"({"kind":"scene_break","id":"s2"})") +
              R"(,{"kind":"Volume","id":"v","title":"Later","sections":[)" +
              chapter("c3", "Dawn", paragraph("p3", "The lamp went out.")) + "]}");
  const auto edition = domain::build_reading_edition(book, "Lantern");
  EXPECT_EQ(
      json::write_compact(edition),
      R"({"source":{"bookId":"book-1","branchId":null},"title":"Lantern","author":"Ada Vale","chapters":[)"
      R"({"sourceId":"c1","title":"Dusk","paragraphs":["Hello,   world"]},)"
      R"({"sourceId":"c3","title":"Dawn","paragraphs":["The lamp went out."]}],"wordCount":6})");
  // The collected list still has "Bare", so it holds three chapters where the edition has two.
  // Top-level positions run: front matter 0, Dusk 1, Part 2, Bare 3.
  const auto chapters = domain::collect_reading_chapters(book.sections);
  ASSERT_EQ(chapters.size(), 3u);
  EXPECT_EQ(chapters[0].position, 1u);  // the front matter counts among the top-level sections
  EXPECT_EQ(chapters[1].position, 3u);
  EXPECT_FALSE(chapters[2].position);  // inside a volume
}

TEST(ReadingEdition, FingerprintsAgreeWithPython) {
  // The texts try a tab and a no-break space as white space, capitals outside ASCII, and a Greek
  // word ending in a capital sigma, which Python lower-cases to the form used at the end of a
  // word.
  for (const std::string text : {"Hello world", "  The  LAMP\twas\u00a0lit.\n", "\u00c9T\u00c9 \u00e0 Paris",
                                 "\u039f\u0394\u039f\u03a3 road"})
    EXPECT_EQ(paragraph_fingerprint(text), python_fingerprint(text)) << text;
  EXPECT_EQ(paragraph_fingerprint("the lamp  WAS lit"), paragraph_fingerprint(" The Lamp was lit "));
}

TEST(ReaderAnchors, EachAnchorFindsItsParagraphOrSaysWhyNot) {
  const model::Book book = book_of(
      chapter("c1", "Dusk",
              paragraph("p1", "The lamp was lit.") + "," + paragraph("p2", "Twice.") + "," +
                  paragraph("p3", "Twice.")) +
      "," + chapter("c2", "Dawn", paragraph("p4", "Morning came.") + "," + paragraph("p5", "Once more.")) +
      R"(,{"kind":"Volume","id":"v","title":"Later","sections":[)" +
      chapter("c3", "Dusk", paragraph("p6", "Far.")) + "," +
      chapter("c4", "Night", paragraph("p7", "Deep.")) + "]}");
  // Both indexes are 9, which fits nothing in this book, so a match can rest only on the
  // fingerprint or the title. The counts 1, 2 and 3 differ so that a swap would show in the
  // result.
  auto anchor = [](const std::string& text, const std::string& title) {
    return model::Anchor{paragraph_fingerprint(text), 9, title, 9, 1, 2, 3};
  };
  const std::vector<model::Anchor> anchors = {
      anchor("the LAMP was  lit.", "Dusk"),  // edited in spacing and case only
      anchor("Twice.", "Dawn"),              // two paragraphs share it
      anchor("Morning went.", "Dawn"),       // changed, its chapter still known
      anchor("Once more.", "Dawn"),          // two anchors share it
      anchor("Once more.", "Dawn"),
      anchor("Far.", "Night"),  // in a volume: the title finds no top-level chapter
      anchor("Gone.", "Dusk"),  // two chapters are titled Dusk
  };
  const auto matches = domain::match_reader_anchors(book, anchors);
  // Matches come back in the order of the anchors. The title is the anchor's own: p6 is reported
  // under "Night" though it stands in a chapter called "Dusk". When no single paragraph fits, the
  // title alone gives the section, so "Twice." points at Dawn, section 1, although both its
  // paragraphs are in section 0. "Gone." gets no section, since its title fits two chapters.
  EXPECT_EQ(
      json::write_compact(matches),
      "["
      R"({"nodeId":"p1","sectionIndex":0,"chapterTitle":"Dusk","droppedHere":1,"rereads":2,"notes":3,"textChanged":false,"ambiguous":false},)"
      R"({"nodeId":null,"sectionIndex":1,"chapterTitle":"Dawn","droppedHere":1,"rereads":2,"notes":3,"textChanged":true,"ambiguous":true},)"
      R"({"nodeId":null,"sectionIndex":1,"chapterTitle":"Dawn","droppedHere":1,"rereads":2,"notes":3,"textChanged":true,"ambiguous":false},)"
      R"({"nodeId":null,"sectionIndex":1,"chapterTitle":"Dawn","droppedHere":1,"rereads":2,"notes":3,"textChanged":true,"ambiguous":true},)"
      R"({"nodeId":null,"sectionIndex":1,"chapterTitle":"Dawn","droppedHere":1,"rereads":2,"notes":3,"textChanged":true,"ambiguous":true},)"
      R"({"nodeId":"p6","sectionIndex":null,"chapterTitle":"Night","droppedHere":1,"rereads":2,"notes":3,"textChanged":false,"ambiguous":false},)"
      R"({"nodeId":null,"sectionIndex":null,"chapterTitle":"Dusk","droppedHere":1,"rereads":2,"notes":3,"textChanged":true,"ambiguous":false})"
      "]");
  EXPECT_TRUE(domain::match_reader_anchors(book, {}).empty());
}

TEST(ReaderAnchors, AnAnchorReadsFromEitherFormAndSkipsUnknownKeys) {
  // The five numbers all differ, so two fields read in the wrong order cannot pass unnoticed.
  const model::Anchor expected{"ab", 1, "Dusk", 2, 3, 4, 5};
  // The unknown "mood" holds an object with an array in it, so the reader has to skip a whole
  // nested value and not just one token.
  auto object = json::read_text<model::Anchor>(
      R"({"fingerprint":"ab","chapterIndex":1,"chapterTitle":"Dusk","paragraphIndex":2,"droppedHere":3,"rereads":4,"notes":5,"mood":{"x":[1]}})");
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(*object, expected);
  auto array = json::read_text<model::Anchor>(R"(["ab",1,"Dusk",2,3,4,5])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(*array, expected);
  // Unknown keys are ignored, but missing ones are not: this object has only two of the seven.
  EXPECT_FALSE(json::read_text<model::Anchor>(R"({"fingerprint":"ab","chapterIndex":1})"));
}

}  // namespace
}  // namespace sorvel::writing_desk_testing
