// The EPUB preflight on small packages built in memory: one sound book, then one break at a
// time, each expected to give exactly its findings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <clocale>
#include <map>

#include "src/archive/xml_events.hpp"
#include "src/export/checks/epub_preflight.hpp"
#include "src/export/checks/preflight_stages.hpp"
#include "tests/archive/zip_fixture.hpp"

namespace sorvel::exporting {
namespace {
namespace fs = std::filesystem;
using archive::testing::FixtureEntry;
using archive::testing::make_zip;

// Packs a number high byte first, the order PNG chunks and TrueType tables use. Each cast keeps
// the low eight bits of its shifted value, so 1600 (0x640) becomes 00 00 06 40.
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Builds the front of a PNG and nothing more: signature, IHDR length, type, width, height and five
// further header bytes, with no checksum and no pixels. Width sits at byte 16 and height at byte
// 20, so a reader needs the first 24 bytes to learn the size. The explicit lengths 8 and 5 matter:
// without the 5, the string would end at its first zero byte.
std::string png_header(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
         std::string("\x08\x02\0\0\0", 5);
}

// A TrueType offset table with one OS/2 table whose fsType is given.
std::string font_with_fs_type(std::uint16_t fs_type) {
  // A shortened OS/2 table: sixteen zero bytes with fsType written big-endian at offset 8, which
  // is as far as the embedding checks need it to go.
  std::string os2(16, '\0');
  os2[8] = static_cast<char>(fs_type >> 8);
  os2[9] = static_cast<char>(fs_type & 0xff);
  // The offset table takes 12 bytes (the version, then a table count of one and the search fields)
  // and the single table record takes 16, so the OS/2 data starts at byte 28, the offset the
  // record states. A change to the length of either part must change that 28 too.
  return be32(0x00010000) + std::string("\0\x01\0\x10\0\0\0\0", 8) + "OS/2" + be32(0) + be32(28) + be32(16) + os2;
}

// This ends inside an open metadata element. opf() appends the extra metadata and the closing tag,
// so a case that replaces the head must leave a metadata element open as well, or the package
// stops being well-formed.
const std::string kOpfHead =
    "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Tom &amp; Jerry</dc:title><dc:creator>Hanna</dc:creator>"
    "<dc:language>en</dc:language><dc:identifier>urn:uuid:1</dc:identifier>";

// The parts of a sound EPUB, by name; cases replace or drop parts.
struct Book {
  std::string head = kOpfHead;
  std::string metadata_extra;
  std::string manifest_extra;
  std::string spine = "<itemref idref=\"c1\"/>";
  // The map keeps its names sorted, which fixes where the files land in the archive: c1.xhtml,
  // then cover.png, then nav.xhtml, at entries 3, 4 and 5. Tests that damage an entry by index
  // rely on this, and a new file sorting before these would move them.
  std::map<std::string, std::string> files = {
      {"OEBPS/nav.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><nav><a href=\"c1.xhtml\">One</a>"
                          "</nav></body></html>"},
      {"OEBPS/c1.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><h1 id=\"top\">One</h1>"
                         "<img src=\"cover.png\" alt=\"Cover\"/></body></html>"},
      {"OEBPS/cover.png", png_header(1600, 2560)},
  };
  // The cover item stands last on purpose of the cases that cut this string at "<item
  // id=\"cover\"": the cut drops the cover and leaves the navigation document and the chapter in
  // place. An item added after the cover would be lost with it.
  std::string manifest = "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
                         "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                         "<item id=\"cover\" href=\"cover.png\" media-type=\"image/png\" properties=\"cover-image\"/>";
  std::string opf() const {
    return head + metadata_extra + "</metadata><manifest>" + manifest + manifest_extra + "</manifest><spine>" +
           spine + "</spine></package>";
  }
  // Lays out the archive in a fixed order: mimetype at 0 and stored uncompressed, the container at
  // 1, the package at 2, then the files by name. Cases that edit entries address them by these
  // positions. The package text is made here, so changes to the book's strings must come before
  // this call.
  std::vector<FixtureEntry> entries() const {
    std::vector<FixtureEntry> out = {
        {.name = "mimetype", .content = "application/epub+zip", .deflate = false},
        {.name = "META-INF/container.xml",
         .content = "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>"},
        {.name = "OEBPS/content.opf", .content = opf()}};
    for (const auto& [name, content] : files) out.push_back({.name = name, .content = content});
    return out;
  }
};

// Writes each archive to disk and runs the preflight on that file. The directory carries the
// process id, so test processes running side by side do not overwrite one another's book.
class EpubPreflight : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorvel-preflight-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  PreflightReport run(const std::string& bytes, model::EpubTarget target = model::EpubTarget::kobo) {
    const fs::path file = dir_ / "book.epub";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the preflight opens the file. A second run in the same test replaces the first file.
    std::ofstream(file, std::ios::binary) << bytes;
    return preflight_epub_file(file, target);
  }
  // Keeps the findings in report order and keeps repeats, so comparing with an expected list pins
  // the order and the number of findings as well as their kinds.
  static std::vector<std::string> rules(const PreflightReport& report) {
    std::vector<std::string> out;
    for (const auto& f : report.findings) out.push_back(f.rule_id);
    return out;
  }
  fs::path dir_;
};

TEST_F(EpubPreflight, ASoundBookHasNoFindingsForAnyTarget) {
  for (auto target : {model::EpubTarget::kindle, model::EpubTarget::apple, model::EpubTarget::kobo,
                      model::EpubTarget::generic}) {
    const auto report = run(make_zip(Book().entries()), target);
    EXPECT_TRUE(report.ok);
    EXPECT_TRUE(report.findings.empty()) << preflight_report_to_json(report);
  }
}

TEST_F(EpubPreflight, EachBreakGivesItsFindings) {
  struct Case {
    const char* what;
    std::function<std::vector<FixtureEntry>()> build;
    std::vector<std::string> expected;
  };
  // For breaks in the book's content. Each build starts from a fresh sound Book, so no case sees
  // another's changes. The change is captured by value because the returned function runs later,
  // in the loop below, when the parameter is gone.
  auto with = [](std::function<void(Book&)> change) {
    return [change] {
      Book book;
      change(book);
      return book.entries();
    };
  };
  // For breaks in the archive itself, such as entry order, compression or checksums, which a Book
  // has no field for. It edits the finished entry list, so replacing content here leaves the
  // package text as it was.
  auto edited = [](std::function<void(std::vector<FixtureEntry>&)> change) {
    return [change] {
      auto entries = Book().entries();
      change(entries);
      return entries;
    };
  };
  const std::vector<Case> cases = {
      {"empty archive", [] { return std::vector<FixtureEntry>{}; }, {"mimetype-first", "container-parse"}},
      {"deflated mimetype", edited([](auto& e) { e[0].deflate = true; }), {"mimetype-stored"}},
      {"mimetype with a line break", edited([](auto& e) { e[0].content += "\n"; }), {"mimetype-content"}},
      {"container first", edited([](auto& e) { std::swap(e[0], e[1]); }), {"mimetype-first"}},
      // The first entry is read before its name is judged; a read that fails is judged by what
      // it read (here all of it, the checksum failing at the end).
      {"mimetype with a wrong checksum", edited([](auto& e) { e[0].corrupt_crc = true; }), {"zip-entry-read"}},
      {"damaged container first",
       edited([](auto& e) {
         std::swap(e[0], e[1]);
         // After the swap, entry 0 is the container. One damaged entry gives three findings: its
         // bytes fail the checksum, it is not the mimetype, and the container cannot be used to
         // find the package.
         e[0].corrupt_crc = true;
       }),
       {"zip-entry-read", "mimetype-first", "container-parse"}},
      {"no container", edited([](auto& e) { e.erase(e.begin() + 1); }), {"container-parse"}},
      {"container names a missing package",
       edited([](auto& e) { e[1].content = "<container><rootfile full-path=\"x.opf\"/></container>"; }),
       {"container-rootfile"}},
      {"package not well-formed", edited([](auto& e) { e[2].content += "<oops>"; }), {"opf-parse"}},
      {"three items with one id",
       with([](Book& b) {
         // With the chapter's own item this makes three uses of "c1", yet one finding is expected:
         // a repeated id is reported once, not once for each repeat.
         b.manifest_extra = "<item id=\"c1\" href=\"c1.xhtml\"/><item id=\"c1\" href=\"c1.xhtml\"/>";
       }),
       {"manifest-id-duplicate"}},
      {"TIFF picture",
       with([](Book& b) {
         b.manifest_extra = "<item id=\"t\" href=\"t.tif\" media-type=\"image/tiff\"/>";
         // The file has to exist, or the manifest item would add a missing-resource finding. Its
         // few bytes are no real picture; the declared media type is enough for the finding.
         b.files["OEBPS/t.tif"] = "II*";
       }),
       {"image-not-core-media-type"}},
      {"missing resource, spine ref and nav",
       with([](Book& b) {
         // This manifest leaves out the navigation item although nav.xhtml is still in the
         // archive, so the navigation document is looked for through the manifest. The cover item
         // stays, to keep a cover finding out of the list.
         b.manifest = "<item id=\"c1\" href=\"c1.xhtml\"/><item id=\"cover\" href=\"cover.png\" "
                      "properties=\"cover-image\"/><item id=\"gone\" href=\"gone%20away.css\"/>";
         b.spine += "<itemref idref=\"nowhere\"/>";
       }),
       {"manifest-resource-missing", "spine-idref-missing", "nav-missing"}},
      {"two navigation documents",
       with([](Book& b) { b.manifest_extra = "<item id=\"n2\" href=\"c1.xhtml\" properties=\"cover-image nav\"/>"; }),
       {"nav-multiple"}},
      {"blank title, odd language, no identifier",
       with([](Book& b) {
         // An empty title and a blank one together give one title finding. The names carry no dc
         // prefix here; the next case passes with the same bare names, so the prefix is not needed
         // for them to count.
         b.head = "<package><metadata><title/><title>  </title><language>en_US</language>";
       }),
       {"metadata-title", "metadata-language-bcp47", "metadata-identifier"}},
      {"a placeholder title, no author and an undetermined language are the book's own affair",
       with([](Book& b) {
         b.head = "<package><metadata><title>Untitled</title><language>und</language><identifier>i</identifier>";
       }),
       {}},
      {"metadata left empty-element: nothing after it is metadata",
       with([](Book& b) { b.head = "<package><metadata/><x><title>T</title><language>en</language><identifier>i</identifier></x>"
                  "<metadata>";
       }),
       {"metadata-title", "metadata-language", "metadata-identifier"}},
      {"document not well-formed, its links not followed",
       with([](Book& b) { b.files["OEBPS/c1.xhtml"] = "<html><body><a href=\"nowhere.xhtml\">x</a><p></body></html>"; }),
       {"xhtml-well-formed"}},
      {"document not UTF-8", with([](Book& b) { b.files["OEBPS/c1.xhtml"] = "<html>\xff</html>"; }),
       {"xhtml-well-formed"}},
      {"broken link, picture and fragment",
       with([](Book& b) {
         // Three links break, in this order: nav.xhtml exists but has no id "none"; page.xhtml is
         // missing once its query is dropped; and the picture resolves to "Images/cover art.jpg",
         // which is not there. The others hold: the https address is left alone, and both ways of
         // naming "top" find the id, which is written in single quotes.
         b.files["OEBPS/c1.xhtml"] =
             "<html><body><a href=\"nav.xhtml#none\">a</a><a href=\"https://x.org/a:b\">b</a>"
             "<a href=\"page.xhtml?x=1\">c</a><img src=\"../Images/cover%20art.jpg\" alt=\"x\"/>"
             "<a href=\"#top\" id='top'>d</a><a href=\"c1.xhtml#top\">e</a><link href=\"style.css#x\"/></body></html>";
         // With the stylesheet present, its link has a target. The "#x" on that link gives no
         // finding, since a stylesheet is not a document whose ids are gathered.
         b.files["OEBPS/style.css"] = "";
       }),
       {"href-fragment-missing", "href-target-missing", "img-src-missing"}},
      {"a value naming an outside entity and a prefixed href are not followed",
       with([](Book& b) {
         b.files["OEBPS/c1.xhtml"] =
             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">"
             "<html><body><a href=\"gone&nbsp;away.xhtml\">a</a><a xlink:href=\"gone.xhtml\">b</a>"
             "<a href=\"nav.xhtml\" title=\"caf&eacute;\">c</a></body></html>";
       }),
       {}},
      {"an entity nothing declares, in text or in a link, whatever the document type",
       with([](Book& b) {
         // The same body is placed below in a bare document, in one with an XML declaration and a
         // plain doctype, and in one declared standalone. A strict XML parser would refuse the
         // undeclared entities, most firmly in the standalone one; here no document yields a
         // finding, and links that hold such an entity are not followed.
         const std::string body =
             "<html><body><p>a&nbsp;b</p><a href=\"gone&nbsp;away.xhtml\">a</a>"
             "<a href=\"nav.xhtml#x&nbsp;\">b</a><a href=\"c1.xhtml#top\">&hellip;</a></body></html>";
         // This replacement chapter keeps the id "top" because the shared body links to
         // c1.xhtml#top. Without it, each of the three documents would add a missing-fragment
         // finding.
         b.files["OEBPS/c1.xhtml"] = "<!DOCTYPE html><html><body><h1 id=\"top\">&mdash;</h1></body></html>";
         b.files["OEBPS/c2.xhtml"] = body;
         b.files["OEBPS/c3.xhtml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n" + body;
         b.files["OEBPS/c4.xhtml"] = "<?xml version=\"1.0\" standalone=\"yes\"?>" + body;
       }),
       {}},
      {"an entity in a title is dropped, leaving it empty",
       with([](Book& b) {
         b.head = "<package><metadata><title>&eacute;</title><language>en</language><identifier>i</identifier>";
       }),
       {"metadata-title"}},
      {"an entity before unlabelled pictures: they are still counted",
       with([](Book& b) {
         b.metadata_extra = "<meta property=\"dcterms:conformsTo\">EPUB Accessibility 1.1 - WCAG 2.1 Level AA</meta>"
                            "<meta property=\"schema:accessibilitySummary\">Fine&nbsp;print</meta>";
         // The picture without alt text comes after the entity, so the expected overclaim shows
         // that reading went on past it. The summary in the metadata also holds an entity and
         // still counts as present, which is why no summary finding is expected.
         b.files["OEBPS/c1.xhtml"] = "<!DOCTYPE html><html><body><p>&nbsp;</p><img src=\"cover.png\"/></body></html>";
       }),
       {"a11y-overclaim"}},
      {"accessibility claimed with unlabelled pictures",
       with([](Book& b) {
         b.metadata_extra = "<meta property=\"dcterms:conformsTo\">EPUB Accessibility 1.1 - WCAG 2.1 Level AA</meta>";
         // Mixes blank, absent, empty and filled alt text with pictures marked as decoration in
         // odd letter case. The document gives a single finding however many of its pictures count
         // as unlabelled; the number goes into the message, which
         // FindingsCarryTheirMessagesAndLocations checks.
         b.files["OEBPS/c1.xhtml"] =
             "<html><body><img src=\"cover.png\" alt=\"  \"/><img src=\"cover.png\"/><img src=\"cover.png\" alt=\"\"/>"
             "<img src=\"cover.png\" alt=\"Map\"/><img src=\"cover.png\" role=\"Presentation\"/>"
             "<img src=\"cover.png\" aria-hidden=\"TRUE\"/></body></html>";
       }),
       {"a11y-overclaim", "a11y-summary-missing"}},
      {"a claim without EPUB Accessibility claims nothing",
       with([](Book& b) {
         b.metadata_extra = "<meta property=\"dcterms:conformsTo\">Something else</meta>";
         b.files["OEBPS/c1.xhtml"] = "<html><body><img src=\"cover.png\"/></body></html>";
       }),
       {}},
      {"restricted, bitmap-only and editable fonts",
       with([](Book& b) {
         // Four fonts give three findings. 0x0202 sets both the restricted bit and the bitmap-only
         // bit, and restricted wins; 0x0200 alone is bitmap-only; 0x0002 alone is restricted;
         // 0x0008, editable, passes. The third is judged although its name ends in .bin and its
         // item has no media type.
         b.files["OEBPS/a.ttf"] = font_with_fs_type(0x0202);
         b.files["OEBPS/b.otf"] = font_with_fs_type(0x0200);
         b.files["OEBPS/c.bin"] = font_with_fs_type(0x0002);
         b.files["OEBPS/d.ttf"] = font_with_fs_type(0x0008);
         b.manifest_extra = "<item id=\"a\" href=\"a.ttf\"/><item id=\"b\" href=\"b.otf\"/><item id=\"c\" "
                            "href=\"c.bin\"/><item id=\"d\" href=\"d.ttf\"/>";
       }),
       {"font-embedding-restricted", "font-embedding-bitmap-only", "font-embedding-restricted"}},
      {"no cover", with([](Book& b) { b.manifest = b.manifest.substr(0, b.manifest.find("<item id=\"cover\"")); }),
       {"cover-missing"}},
  };
  for (const auto& c : cases) {
    const auto report = run(make_zip(c.build()));
    EXPECT_EQ(rules(report), c.expected) << c.what << ": " << preflight_report_to_json(report);
  }
}

// Well-formed documents that a stricter reading would take for broken ones: each is read, so its
// one dangling link is the only finding.
TEST_F(EpubPreflight, WellFormedDocumentsAreReadWhateverTheirDeclarations) {
  const std::string link = "<a href=\"gone.xhtml\">x</a>";
  const std::vector<std::pair<const char*, std::string>> documents = {
      {"an entity of its own", "<!DOCTYPE html [<!ENTITY ch \"Chapter\">]><html><body><p>&ch;</p>" + link +
                                   "</body></html>"},
      // The link whose value needs the entity is left out; the rest of the page is read.
      {"an entity of its own in a link", "<!DOCTYPE html [<!ENTITY to \"lost.xhtml\">]><html><body>"
                                         "<a href=\"&to;\">y</a>" + link + "</body></html>"},
      // Parameter entities are never expanded: not one whose text would declare an entity, nor
      // one that names an outside file. A link that needs an entity is still left out.
      {"a parameter entity of its own", "<!DOCTYPE html [<!ENTITY % p \"x\">]><html><body>" + link + "</body></html>"},
      {"a parameter entity beside an entity used in a link",
       "<!DOCTYPE html [<!ENTITY % p \"x\"><!ENTITY to \"lost.xhtml\">]><html><body><a href=\"&to;\">y</a>"
       "<p>&to;</p>" + link + "</body></html>"},
      {"a parameter entity referred to before an entity",
       "<!DOCTYPE html [<!ENTITY % p \"x\"> %p; <!ENTITY to \"lost.xhtml\">]><html><body><a href=\"&to;\">y</a>"
       "<p>&to;&nbsp;</p>" + link + "</body></html>"},
      {"a parameter entity whose text declares an entity",
       "<!DOCTYPE html [<!ENTITY % p \"<!ENTITY to 'lost.xhtml'>\"> %p;]><html><body><a href=\"&to;\">y</a>"
       "<p>&to;</p>" + link + "</body></html>"},
      {"an outside parameter entity",
       "<!DOCTYPE html [<!ENTITY % p SYSTEM \"http://example.invalid/x\"> %p;]><html><body>" + link +
           "</body></html>"},
      {"a Latin-1 declaration on UTF-8 text",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><html><body><img src=\"caf\u00e9.png\" alt=\"x\"/>" + link +
           "</body></html>"},
      {"a UTF-16 declaration on UTF-8 text",
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><html><body>" + link + "</body></html>"},
      {"nesting 5000 deep", "<html>" + [] {
         // The link comes after 5000 nested elements have opened and closed again. A reader with a
         // smaller depth limit would report the document instead of reaching the link.
         std::string open, close;
         for (int i = 0; i < 5000; ++i) open += "<div>", close += "</div>";
         return open + close;
       }() + link + "</html>"},
  };
  for (const auto& [what, document] : documents) {
    Book book;
    // This document is in neither the manifest nor the spine, yet its dangling link is expected in
    // the report: documents are checked because they are in the archive, not because the package
    // lists them.
    book.files["OEBPS/c2.xhtml"] = document;
    // Needed by the document labelled Latin-1, whose picture has this name in UTF-8. If the label
    // were obeyed, the two bytes of the accented letter would read as two characters and a missing
    // picture would be reported. The other documents simply ignore the file.
    book.files["OEBPS/caf\u00e9.png"] = png_header(10, 10);
    auto entries = book.entries();
    for (auto& entry : entries)
      if (entry.name == "OEBPS/caf\u00e9.png") entry.flags = 0x0800;  // a UTF-8 name
    const auto report = run(make_zip(entries));
    EXPECT_EQ(rules(report), std::vector<std::string>{"href-target-missing"}) << what << ": "
                                                                               << preflight_report_to_json(report);
  }

  // A fault behind such a declaration is the reader's own.
  Book broken;
  broken.files["OEBPS/c2.xhtml"] = "<!DOCTYPE html [<!ENTITY % p \"x\">]><html><body>" + link + "<p></body></html>";
  const auto report = run(make_zip(broken.entries()));
  ASSERT_EQ(rules(report), std::vector<std::string>{"xhtml-well-formed"}) << preflight_report_to_json(report);
  // The column counts from 1 in the document as written. The doctype takes 35 characters, the html
  // and body tags 12, the link 26 and the open paragraph tag 3, so the closing body tag starts at
  // column 77 and its name, which the parser points at, at 79. Changing the link text moves this
  // number.
  EXPECT_EQ(report.findings[0].message, "Document is not well-formed XML: line 1, column 79: mismatched tag");
  EXPECT_EQ(report.findings[0].location, std::optional<std::string>("OEBPS/c2.xhtml"));
}

TEST_F(EpubPreflight, FindingsCarryTheirMessagesAndLocations) {
  Book book;
  book.metadata_extra = "<meta property=\"dcterms:conformsTo\">EPUB Accessibility 1.1</meta>"
                        "<meta property=\"schema:accessibilitySummary\">Fine</meta>";
  // Three pictures have no alt text and the fourth has some, hence the 3 in the message. The
  // summary supplied above keeps the summary finding away, so the claim is the sole finding.
  book.files["OEBPS/c1.xhtml"] = "<html><body><img src=\"cover.png\"/><img src=\"cover.png\"/>"
                                 "<img src=\"cover.png\"/><img src=\"cover.png\" alt=\"a\"/></body></html>";
  const auto report = run(make_zip(book.entries()));
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(write_preflight_finding(report.findings[0]),
            "{\"ruleId\":\"a11y-overclaim\",\"severity\":\"error\",\"message\":\"The OPF declares EPUB Accessibility "
            "conformance (dcterms:conformsTo) but 3 image(s) in this document have no alt text\",\"location\":"
            "\"OEBPS/c1.xhtml\"}");

  auto entries = Book().entries();
  std::swap(entries[0], entries[1]);
  const auto first = run(make_zip(entries));
  EXPECT_EQ(first.findings[0].message, "The first zip entry must be 'mimetype', found 'META-INF/container.xml'");
  EXPECT_EQ(first.findings[0].location, std::optional<std::string>("META-INF/container.xml"));

  // A first entry whose local header is not where the directory says: it cannot be opened.
  std::string damaged = make_zip(Book().entries());
  // Clears half of the signature of the first local header. The central directory at the end of
  // the file is untouched, so the archive still opens and the fault appears when its first entry
  // is opened. No entry name is reported in that case, so the location is empty.
  damaged[2] = damaged[3] = '\0';
  const auto unopened = run(damaged);
  ASSERT_FALSE(unopened.findings.empty());
  EXPECT_EQ(rules(unopened)[0], "mimetype-first") << preflight_report_to_json(unopened);
  EXPECT_EQ(unopened.findings[0].message, "Cannot read the first zip entry");
  EXPECT_EQ(unopened.findings[0].location, std::nullopt);

  const auto not_zip = run("plain text");
  // Searching backwards from position 0 can match at the very start and nowhere else, which makes
  // this a prefix test. The text after it comes from the ZIP reader and is left free to vary.
  EXPECT_EQ(preflight_report_to_json(not_zip).rfind("{\"retailer\":\"kobo\",\"ok\":false,\"findings\":[{\"ruleId\":"
                                                  "\"zip-open\",\"severity\":\"error\",\"message\":\"File is not a "
                                                  "readable ZIP archive: ",
                                                  0),
            0u);
  EXPECT_EQ(not_zip.findings.size(), 1u);
}

TEST_F(EpubPreflight, RetailerRulesFollowTheTarget) {
  auto with_cover = [](std::uint32_t w, std::uint32_t h) {
    Book book;
    book.files["OEBPS/cover.png"] = png_header(w, h);
    return make_zip(book.entries());
  };
  EXPECT_TRUE(run(with_cover(1000, 600), model::EpubTarget::kindle).findings.empty());
  // The longest side decides. 1000 by 600 above sits exactly on the limit and passes; 999 by 999
  // has more pixels but is one short on both sides. The report stays ok, so a small cover advises
  // rather than fails the book.
  const auto small = run(with_cover(999, 999), model::EpubTarget::kindle);
  ASSERT_EQ(rules(small), std::vector<std::string>{"cover-resolution"});
  EXPECT_TRUE(small.ok);
  EXPECT_EQ(small.findings[0].message,
            "Cover is 999\u00d7999px; Amazon KDP recommends a cover of at least 1000px on the longest side "
            "(2560\u00d71600 preferred)");
  EXPECT_EQ(rules(run(with_cover(1399, 100), model::EpubTarget::apple)), std::vector<std::string>{"cover-resolution"});
  EXPECT_TRUE(run(with_cover(10, 10), model::EpubTarget::kobo).findings.empty());

  Book no_cover;
  no_cover.manifest = no_cover.manifest.substr(0, no_cover.manifest.find("<item id=\"cover\""));
  // The same missing cover fails the report for Kindle but leaves it ok for the generic target.
  EXPECT_FALSE(run(make_zip(no_cover.entries()), model::EpubTarget::kindle).ok);
  EXPECT_TRUE(run(make_zip(no_cover.entries()), model::EpubTarget::generic).ok);

  // A cover-image item whose file is absent is not rescued by the EPUB 2 cover meta.
  Book absent;
  // The older cover entry points to a picture that does exist. If it were used as a fallback, the
  // cover finding expected below would disappear and the missing resource would stand alone.
  absent.manifest_extra = "<item id=\"old\" href=\"cover.png\"/>";
  absent.metadata_extra = "<meta name=\"cover\" content=\"old\"/>";
  absent.manifest = absent.manifest.substr(0, absent.manifest.find("<item id=\"cover\"")) +
                    "<item id=\"cover\" href=\"gone.png\" properties=\"cover-image\"/>";
  EXPECT_EQ(rules(run(make_zip(absent.entries()), model::EpubTarget::kobo)),
            (std::vector<std::string>{"manifest-resource-missing", "cover-missing"}));

  Book fonts;
  // These bytes cannot be read as a font, so no embedding finding arises, yet the Apple rule still
  // applies to the item. Even the value "false" in the metadata added below satisfies it, so what
  // it asks for is the statement, not a particular answer.
  fonts.files["OEBPS/f.otf"] = "not a font";
  fonts.manifest_extra = "<item id=\"f\" href=\"f.otf\" media-type=\"font/otf\"/>";
  EXPECT_EQ(rules(run(make_zip(fonts.entries()), model::EpubTarget::apple)),
            std::vector<std::string>{"apple-specified-fonts"});
  fonts.metadata_extra = "<meta property=\"ibooks:specified-fonts\">false</meta>";
  EXPECT_TRUE(run(make_zip(fonts.entries()), model::EpubTarget::apple).findings.empty());
}

TEST_F(EpubPreflight, HostilePackagesAreRefusedWithoutFillingMemory) {
  // Eight megabytes of spaces pack into a few kilobytes, yet this is a genuine document.
  Book spacious;
  spacious.files["OEBPS/spaces.xhtml"] = "<html><body>" + std::string(8 * 1024 * 1024, ' ') + "</body></html>";
  const auto spaced = run(make_zip(spacious.entries()));
  EXPECT_TRUE(spaced.ok);
  EXPECT_EQ(rules(spaced), std::vector<std::string>{}) << preflight_report_to_json(spaced);

  // An entry that claims to unpack past the entry cap is refused before it is inflated.
  Book bomb;
  bomb.files["OEBPS/bomb.xhtml"] = std::string(1024, ' ');
  auto bomb_entries = bomb.entries();
  for (auto& entry : bomb_entries)
    if (entry.name == "OEBPS/bomb.xhtml") entry.declared_size = 300ll * 1024 * 1024;
  const auto bombed = run(make_zip(bomb_entries));
  ASSERT_EQ(rules(bombed), (std::vector<std::string>{"zip-entry-read", "xhtml-well-formed"}))
      << preflight_report_to_json(bombed);
  EXPECT_EQ(bombed.findings[0].location, std::optional<std::string>("OEBPS/bomb.xhtml"));
  EXPECT_NE(bombed.findings[0].message.find("OEBPS/bomb.xhtml"), std::string::npos) << bombed.findings[0].message;
  // The refused entry leaves no text to parse, so the document is reported in its own right after
  // the read failure.
  EXPECT_EQ(bombed.findings[1].message, "Document is not valid UTF-8 text");

  // A directory that claims a small size for a large entry, or a wrong checksum, is damage: the
  // damage is said, the document is unreadable, and the name still counts for links.
  for (bool lie : {true, false}) {
    // Entry 3 is c1.xhtml, as the check on the next line confirms. The navigation document still
    // links to it, and no missing target is expected, since an entry that fails to read keeps its
    // name in the inventory.
    auto damaged = Book().entries();
    ASSERT_EQ(damaged[3].name, "OEBPS/c1.xhtml");
    if (lie) damaged[3].declared_size = 10;
    else damaged[3].corrupt_crc = true;
    EXPECT_EQ(rules(run(make_zip(damaged))), (std::vector<std::string>{"zip-entry-read", "xhtml-well-formed"}))
        << (lie ? "lying size" : "wrong checksum");
  }

  // The preflight only reads: names that climb, are absolute or are links do not stop it.
  auto unsafe = Book().entries();
  unsafe.push_back({.name = "../../etc/evil.xhtml", .content = "<html/>"});
  unsafe.push_back({.name = "/etc/absolute.xhtml", .content = "<html/>"});
  unsafe.push_back({.name = "OEBPS/link.png", .content = "cover.png", .unix_mode = 0120777});
  // The dangling link in this last entry is the proof that checking went on: were the run to stop
  // at one of the names before it, this finding would be missing.
  unsafe.push_back({.name = "OEBPS/c2.xhtml", .content = "<html><a href=\"gone.xhtml\">x</a></html>"});
  EXPECT_EQ(rules(run(make_zip(unsafe))), std::vector<std::string>{"href-target-missing"});

  // An entry that cannot be opened (encrypted) is passed over and is not among the names.
  auto locked = Book().entries();
  ASSERT_EQ(locked[4].name, "OEBPS/cover.png");
  // Flag bit 0 marks the cover as encrypted. Losing that one name gives three findings, because
  // the manifest, the picture in c1.xhtml and the cover check each look for it.
  locked[4].flags = 0x0001;
  EXPECT_EQ(rules(run(make_zip(locked))),
            (std::vector<std::string>{"manifest-resource-missing", "img-src-missing", "cover-missing"}));

  auto bad_name = Book().entries();
  // Flag 0x0800 declares the name to be UTF-8, and the byte 0xFF cannot occur in UTF-8, so
  // decoding the name fails.
  bad_name.push_back({.name = "OEBPS/\xff.xhtml", .content = "<html/>", .flags = 0x0800});
  const auto named = run(make_zip(bad_name));
  ASSERT_EQ(rules(named), std::vector<std::string>{"zip-entry-name"});
  EXPECT_EQ(named.findings[0].message,
            "Cannot decode ZIP entry name: invalid Zip archive: ZIP entry name is not valid UTF-8");
}

TEST(PreflightHelpers, AttributeValueTakesTheExactQualifiedName) {
  std::map<std::string, std::optional<std::string>> seen;
  archive::XmlOptions options;
  options.attributes_as_written = true;
  const auto read = archive::read_xml_events(
      "<!DOCTYPE r SYSTEM \"r.dtd\"><r opf:id=\"prefixed\" id=\"plain\" t=\"Tom &amp; Jerry&#33;\" "
      "e=\"caf&eacute;\"/>",
      [&](const archive::XmlEvent& event) {
        if (event.kind != archive::XmlEventKind::StartElement) return archive::XmlNext::Continue;
        // An absent name and an unreadable value both come back empty, so the checks on "id" and
        // "t" are what show that this callback ran. The lookup matches letter case and prefix:
        // "ID" finds nothing, and "id" is not confused with "opf:id".
        for (const char* name : {"id", "opf:id", "t", "e", "missing", "ID"}) seen[name] = attribute_value(event, name);
        return archive::XmlNext::Continue;
      },
      options);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(seen["id"], std::optional<std::string>("plain"));
  EXPECT_EQ(seen["opf:id"], std::optional<std::string>("prefixed"));
  EXPECT_EQ(seen["t"], std::optional<std::string>("Tom & Jerry!"));
  EXPECT_EQ(seen["e"], std::nullopt);
  EXPECT_EQ(seen["missing"], std::nullopt);
  EXPECT_EQ(seen["ID"], std::nullopt);

  // The preflight's own reading needs no outside DTD for that: the reference still makes the
  // value unreadable, where the bare value would be "caf".
  seen.clear();
  const auto plain = archive::read_xml_events(
      "<!DOCTYPE html><r e=\"caf&eacute;\" t=\"&lt;&#x41;\"/>",
      [&](const archive::XmlEvent& event) {
        if (event.kind != archive::XmlEventKind::StartElement) return archive::XmlNext::Continue;
        for (const char* name : {"t", "e"}) seen[name] = attribute_value(event, name);
        return archive::XmlNext::Continue;
      },
      preflight::preflight_xml_options());
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(seen["t"], std::optional<std::string>("<A"));
  EXPECT_EQ(seen["e"], std::nullopt);
}

TEST(PreflightHelpers, ImageDimensions) {
  using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  const std::string soi("\xFF\xD8", 2);
  // A JPEG frame header cut off after its size fields: marker, length, precision, then height
  // 0x012C (300) and width 0x0190 (400). The file stores height first while the result gives width
  // first, so the expected pair is 400, 300. The explicit 7 keeps the leading zero byte from
  // ending the string.
  auto frame = [](char marker) { return std::string("\xFF") + marker + std::string("\0\x11\x08\x01\x2C\x01\x90", 7); };
  // The PNG cut to 23 bytes loses the last byte of its height, and the JPEG frame cut to 8 loses
  // the last byte of its width. An extra run of FF before a marker is skipped. The E0 segment of
  // length 4 is stepped over, as its length counts its own two bytes; a length of 1 cannot be
  // right, so reading stops there, as it does at the end marker D9.
  const std::vector<std::pair<std::string, Size>> cases = {
      {png_header(640, 480), Size({640, 480})},
      {png_header(640, 480).substr(0, 23), std::nullopt},
      {std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDX" + be32(1) + be32(1), std::nullopt},
      {soi + frame('\xC0'), Size({400, 300})},
      {soi + frame('\xC2'), Size({400, 300})},
      {soi + frame('\xC3'), std::nullopt},
      {soi + "\xFF\xFF" + frame('\xC0'), Size({400, 300})},
      {soi + std::string("\xFF\xE0\0\x04\0\0", 6) + frame('\xC1'), Size({400, 300})},
      {soi + std::string("\xFF\xE0\0\x01", 4) + frame('\xC0'), std::nullopt},
      {soi + "\xFF\xD9" + frame('\xC0'), std::nullopt},
      {soi + frame('\xC0').substr(0, 8), std::nullopt},
      {"GIF89a", std::nullopt},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(image_dimensions(bytes), expected);
}

TEST(PreflightHelpers, LanguageTagsAndPaths) {
  for (const char* good : {"en", "en-US", "zh-Hant-TW", "sr-Latn-RS"}) EXPECT_TRUE(looks_like_bcp47(good)) << good;
  // Each entry breaks one thing: an underscore as separator, a one-letter language, an empty last
  // part, an empty middle part, a part of nine letters where eight is the most, a private-use tag,
  // and no text at all.
  for (const char* bad : {"en_US", "e", "en-", "en--US", "en-abcdefghi", "x-klingon", ""})
    EXPECT_FALSE(looks_like_bcp47(bad)) << bad;

  EXPECT_EQ(percent_decode("a%20b"), "a b");
  // Escapes without two hexadecimal digits after the sign stay as they are, so a stray percent
  // sign in a link is kept instead of being dropped.
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("%C3%A9"), "\u00e9");
  EXPECT_EQ(percent_decode("%FF"), "\uFFFD");
  // One replacement per broken sequence, not per byte.
  EXPECT_EQ(percent_decode("%E2%82x"), "\uFFFDx");
  EXPECT_EQ(percent_decode("%F0%9F%98"), "\uFFFD");
  // Compare the line above, where three bytes begin a valid four-byte character and merge into one
  // replacement. Here A0 may not follow ED, as that would encode a surrogate, so each of the three
  // bytes is a broken sequence of its own.
  EXPECT_EQ(percent_decode("%ED%A0%80"), "\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(percent_decode("%C3%A9%E2%82%AC"), "\u00e9\u20ac");

  EXPECT_EQ(resolve_archive_path("OEBPS/Text", "../Images/a.png"), "OEBPS/Images/a.png");
  EXPECT_EQ(resolve_archive_path("", "./a.xhtml"), "a.xhtml");
  // Climbing past the top stops at the archive root: the first step leaves OEBPS and the second
  // has nothing left to remove. The next line shows that a leading slash does not restart at the
  // root; the path is still joined to the base directory.
  EXPECT_EQ(resolve_archive_path("OEBPS", "../../x.css"), "x.css");
  EXPECT_EQ(resolve_archive_path("OEBPS", "/OEBPS/a.xhtml"), "OEBPS/OEBPS/a.xhtml");
}

// The size rule reads the file's length, so the stage is driven directly with a length past
// Amazon's limit instead of writing a 650 MB file.
TEST(PreflightRetailer, FileSizeLimitIsKindleOnlyAndWrittenWithOneDecimal) {
  auto zip = archive::ZipArchive::from_bytes(make_zip(Book().entries()));
  ASSERT_TRUE(zip);
  preflight::PackageDocument package;
  package.path = "OEBPS/content.opf";
  const preflight::ArchiveInventory inventory;
  auto size_findings = [&](std::uint64_t size, model::EpubTarget target) {
    std::vector<PreflightFinding> findings;
    preflight::PreflightRun run(*zip, findings);
    preflight::check_retailer_rules(run, package, inventory, size, target);
    // The package passed in has just a path, so other retailer rules may add findings of their
    // own. Filtering by rule id keeps them out of the counts below.
    std::vector<PreflightFinding> out;
    for (auto& f : findings)
      if (f.rule_id == "file-size-limit") out.push_back(f);
    return out;
  };
  // A decimal comma in the user's locale must not reach the English message.
  const char* before = std::setlocale(LC_NUMERIC, nullptr);
  // A later setlocale call may overwrite the text the returned pointer refers to, so the name is
  // copied before the locale changes. It is restored ahead of the assertions, since a failed
  // ASSERT leaves the test at once and would pass the changed locale on to later tests.
  const std::string saved = before ? before : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // The limit is 650 times 1024 times 1024, or 681,574,400 bytes, and that exact size is allowed.
  // One byte more is an error even though it still rounds to 650.0 in the message.
  const auto over = size_findings(681'574'401, model::EpubTarget::kindle);
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].message, "File is 650.0MB, which exceeds Amazon KDP's 650MB limit");
  EXPECT_EQ(over[0].severity, PreflightSeverity::error);
  EXPECT_FALSE(over[0].location);
  EXPECT_TRUE(size_findings(681'574'400, model::EpubTarget::kindle).empty());
  EXPECT_TRUE(size_findings(681'574'401, model::EpubTarget::apple).empty());
}

}  // namespace
}  // namespace sorvel::exporting

namespace sorvel::exporting {
namespace {

// One finding record for the EPUB preflight and the cover checks: its severity is "error" or
// "warning" and nothing else, and its location is left out when absent, as the writer leaves it.
TEST(PreflightFinding, ASeverityIsAnErrorOrAWarningOnly) {
  EXPECT_FALSE(
      json::read_record<PreflightFinding>(R"({"ruleId":"r","severity":"fatal","message":"m"})").ok());
  auto read = json::read_record<PreflightFinding>(R"({"ruleId":"r","severity":"warning","message":"m"})");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->severity, PreflightSeverity::warning);
  EXPECT_FALSE(read->location);
  // Runs both writers over a record without a location and one with it, so they must agree on
  // leaving the field out as well as on writing it.
  for (auto finding : {*read, PreflightFinding{"cover-groundwood", PreflightSeverity::error, "m", "spine"}})
    EXPECT_EQ(write_preflight_finding(finding), json::write_compact(finding));
}

}  // namespace
}  // namespace sorvel::exporting
