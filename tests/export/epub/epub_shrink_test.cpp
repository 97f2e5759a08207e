// The EPUB package rewrite and the shrinker on books built in memory: reference resolution,
// the inventory's refusals, the CSS and markup rewrites, the package rewrite's checks, the
// shrink plan, and whole files shrunk and weighed (a damaged one left as it was).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "src/archive/zip_reader.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/shrink/epub_file_tools.hpp"
#include "src/export/shrink/markup_references.hpp"
#include "src/export/shrink/package_rewrite.hpp"
#include "src/export/shrink/package_url.hpp"
#include "tests/archive/zip_fixture.hpp"

namespace sorvel::exporting::shrink {
namespace {
namespace fs = std::filesystem;
using archive::testing::FixtureEntry;

// "path" for a resolved reference, "-" for one outside the package, "!message" for an error.
std::string resolve(std::string_view base, std::string_view reference) {
  // The answer has two layers: the outer result holds an error, and the optional inside it is
  // empty when the reference leaves the package. The error has to be tested first, because
  // dereferencing a failed result is not allowed.
  auto resolved = resolve_package_reference(base, reference);
  if (!resolved) return "!" + resolved.error();
  return *resolved ? (*resolved)->path : "-";
}

// Each entry of the weight report is written by its own record: a font has no dimensions and
// is written with both null; an image keeps its pixel size and its plan.
TEST(WeightReport, EntriesAreWrittenByTheirRecord) {
  EpubWeightEntry font{"OEBPS/fonts/a.otf", 1200, "font", std::nullopt, true, EpubImagePlan::leave};
  EXPECT_EQ(json::write_compact(weight_report_entry(font)),
            R"({"path":"OEBPS/fonts/a.otf","bytes":1200,"kind":"font","width":null,"height":null,)"
            R"("referenced":true,"plan":"leave"})");
  EpubWeightEntry image{"OEBPS/i.png", 9, "image", ImageDimensions{4000, 3000}, false, EpubImagePlan::drop};
  const model::WeightReportEntry written = weight_report_entry(image);
  EXPECT_EQ(written.width, 4000u);
  EXPECT_EQ(written.plan, "drop");
  // The font goes in first and the image second. The closing "}])" in the last expectation
  // therefore also proves that the list keeps its order, with the image as the final element.
  EpubWeightReport report;
  report.path = "b.epub";
  report.entries = {font, image};
  const std::string text = write_weight_report(report);
  EXPECT_NE(text.find(R"("entries":[{"path":"OEBPS/fonts/a.otf",)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("width":4000,"height":3000,"referenced":false,"plan":"drop"}])"), std::string::npos)
      << text;
}

TEST(PackageReferences, ResolveAgainstTheirDocument) {
  struct Case {
    const char* base;
    const char* reference;
    const char* expected;
  };
  // A reference is read as a browser reads a URL whose base lives on the host package.invalid, so
  // "https:c2.xhtml" and "//package.invalid/x.png" still land inside the package while another
  // host gives "-". Escaped dots count as dots: from OEBPS/text, "./%2e%2E/b.png" climbs once to
  // OEBPS/b.png. Climbing past the root stops there, so "../../../a.png" is plain "a.png". The
  // fragment is cut off, and an empty reference names the document itself.
  const Case cases[] = {
      {"OEBPS/text/c1.xhtml", "../img/a%20b.jpg#x", "OEBPS/img/a b.jpg"},
      {"OEBPS/text/c1.xhtml", "#note", "OEBPS/text/c1.xhtml"},
      {"OEBPS/text/c1.xhtml", "", "OEBPS/text/c1.xhtml"},
      {"OEBPS/text/c1.xhtml", "  c2.xhtml\u00a0", "OEBPS/text/c2.xhtml"},
      {"OEBPS/text/c1.xhtml", "/styles/s.css", "styles/s.css"},
      {"OEBPS/text/c1.xhtml", "../../../a.png", "a.png"},
      {"OEBPS/text/c1.xhtml", "./%2e%2E/b.png", "OEBPS/b.png"},
      {"OEBPS/text/c1.xhtml", "https:c2.xhtml", "OEBPS/text/c2.xhtml"},
      {"OEBPS/text/c1.xhtml", "//package.invalid/x.png", "x.png"},
      {"OEBPS/text/c1.xhtml", "https://example.com/x.png", "-"},
      {"OEBPS/text/c1.xhtml", "//example.com/x.png", "-"},
      {"OEBPS/text/c1.xhtml", "mailto:a@b.org", "-"},
      {"OEBPS/text/c1.xhtml", "data:image/png;base64,AAAA", "-"},
      {"c.xhtml", "%41.jpg", "A.jpg"},
      {"c.xhtml", "cover100%", "!Incomplete percent escape"},
      {"c.xhtml", "%zz.jpg", "!Invalid percent escape"},
      {"c.xhtml", "100%.jpg", "!Invalid percent escape"},
      {"c.xhtml", "%C3.jpg", "!A resource path is not UTF-8"},
      {"c.xhtml", "JavaScript:void(0)", "!Scripted EPUBs cannot safely be shrunk"},
      {"c.xhtml", "a\\b.png", "!Unsupported resource path"},
      {"c.xhtml", "https://:80/x", "!Invalid resource URI: empty host"},
      {"c.xhtml", "https://example.com:99999/x", "!Invalid resource URI: invalid port number"},
      {"c.xhtml", "https://ex<ample.com/x", "!Invalid resource URI: invalid domain character"},
      {"c.xhtml", "https://1.2.3.999/x", "!Invalid resource URI: invalid IPv4 address"},
      {"c.xhtml", "https://[1:2:zz]/x", "!Invalid resource URI: invalid IPv6 address"},
  };
  // The base and the reference are printed on failure, because the loop alone would not tell which
  // row broke.
  for (const auto& c : cases)
    EXPECT_EQ(resolve(c.base, c.reference), c.expected) << c.base << " + " << c.reference;
}

EpubEntry entry(std::string name, std::string data) { return {std::move(name), std::move(data)}; }

// The package document sits in OEBPS, so a manifest href such as "p.png" in these tests means the
// entry OEBPS/p.png.
const char* kContainer =
    "<?xml version=\"1.0\"?><container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
    "version=\"1.0\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";

std::string opf(const std::string& items, const std::string& metadata = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
         "version=\"3.0\">"
         "<metadata>" +
         metadata + "</metadata><manifest>" + items + "</manifest><spine/></package>";
}

// An empty string means the inventory was accepted, so a case in the table below whose error is ""
// is one that must pass.
std::string inventory_error(std::vector<EpubEntry> entries) {
  auto inventory = read_package_inventory(entries);
  return inventory ? "" : inventory.error();
}

TEST(PackageInventory, RefusesWhatItCannotAccountFor) {
  // The package entry is always OEBPS/content.opf. A rootfile that points elsewhere, such as
  // "x.opf", therefore names nothing in the book.
  const auto with_container = [](std::string container, std::string package) {
    return std::vector<EpubEntry>{entry("META-INF/container.xml", std::move(container)),
                                  entry("OEBPS/content.opf", std::move(package))};
  };
  // This container declares no namespace, and the absolute rootfile case is accepted with it, so
  // the rootfile is found without one.
  const auto rootfile = [](const std::string& attributes) {
    return "<container><rootfiles><rootfile " + attributes + "/></rootfiles></container>";
  };
  const auto item = [](const std::string& href, const std::string& type) {
    return opf("<item id=\"a\" href=\"" + href + "\" media-type=\"" + type + "\"/>");
  };
  struct Case {
    const char* what;
    std::vector<EpubEntry> entries;
    const char* error;
  };
  // The trailing space separates this attribute from the full-path that the cases append to it.
  const std::string good_type = "media-type=\"application/oebps-package+xml\" ";
  // Columns count from 1: in <c><rootfile a="1" a="2"/></c> the second "a" follows 19 characters,
  // so the fault is at column 20. An undefined entity in a value is reported where its tag begins,
  // column 4, but one in text is reported at the reference itself. A remote image may be listed
  // because there is nothing in it to scan, while a remote page could hold references nobody can
  // follow. Listing a file twice is refused only when the two types differ.
  const Case cases[] = {
      {"no container, no package", {entry("a.png", "x")}, ""},
      {"rootfile with a fragment",
       with_container(rootfile(good_type + "full-path=\"OEBPS/content.opf#top\""), opf("")),
       "Invalid or missing EPUB package document"},
      {"absolute rootfile", with_container(rootfile(good_type + "full-path=\"/OEBPS/content.opf\""), opf("")),
       ""},
      {"rootfile naming no entry", with_container(rootfile(good_type + "full-path=\"x.opf\""), opf("")),
       "Invalid or missing EPUB package document"},
      {"remote rootfile", with_container(rootfile(good_type + "full-path=\"https://a.org/c.opf\""), opf("")),
       "An EPUB package document must be local"},
      {"rootfile type",
       with_container(rootfile("full-path=\"OEBPS/content.opf\" media-type=\"text/xml\""), opf("")),
       "Unsupported EPUB rootfile type; original EPUB retained"},
      {"rootfile path", with_container(rootfile(good_type), opf("")), "EPUB rootfile has no full-path"},
      {"no rootfile", with_container("<container/>", opf("")), "EPUB container has no package document"},
      {"web image", with_container(kContainer, item("https://a.org/p.png", "image/png")), ""},
      {"web page", with_container(kContainer, item("https://a.org/p.xhtml", "application/xhtml+xml")),
       "Remote content cannot safely be scanned for image references"},
      {"image/jpg", with_container(kContainer, item("p.jpg", "image/jpg")),
       "Unsupported manifest media type image/jpg; original EPUB retained"},
      {"two types",
       with_container(kContainer, opf("<item href=\"p.png\" media-type=\"image/png\"/>"
                                      "<item href=\"p.png\" media-type=\"image/jpeg\"/>")),
       "Conflicting or nested package resource type: OEBPS/p.png"},
      {"same type twice",
       with_container(kContainer, opf("<item href=\"p.png\" media-type=\"image/png\"/>"
                                      "<item href=\"p.png\" media-type=\"image/png\"/>")),
       ""},
      {"nested package", with_container(kContainer, item("content.opf", "application/xhtml+xml")),
       "Conflicting or nested package resource type: OEBPS/content.opf"},
      {"no href", with_container(kContainer, opf("<item/>")), "Manifest item has no href"},
      {"no media type", with_container(kContainer, opf("<item href=\"a\"/>")),
       "Manifest item has no media type"},
      {"internal subset", with_container("<!DOCTYPE c [<!ENTITY a \"b\">]><c/>", opf("")),
       "Custom XML entities are not supported by safe shrink"},
      {"broken container", with_container("<c>", opf("")),
       "META-INF/container.xml: line 1, column 4: no element found"},
      {"container not UTF-8", with_container("<c>\xff</c>", opf("")), "META-INF/container.xml is not UTF-8"},
      // An attribute that cannot be read is told by its own text; a fault elsewhere names the file.
      {"duplicate attribute", with_container("<c><rootfile a=\"1\" a=\"2\"/></c>", opf("")),
       "line 1, column 20: duplicate attribute"},
      {"unknown reference in a value", with_container("<c><rootfile full-path=\"&x;\"/></c>", opf("")),
       "line 1, column 4: undefined entity"},
      {"broken attribute syntax", with_container("<c><rootfile a=\"1\"b=\"2\"/></c>", opf("")),
       "line 1, column 19: not well-formed (invalid token)"},
      {"unknown reference in text", with_container("<c a=\">\">&x;</c>", opf("")),
       "META-INF/container.xml: line 1, column 10: undefined entity"},
      {"manifest attribute", with_container(kContainer, opf("<item href=\"a\" href=\"b\"/>")),
       "line 2, column 107: duplicate attribute"},
  };
  // Each case has a short name, printed on failure, since the entries themselves would be hard to
  // read there.
  for (const auto& c : cases) EXPECT_EQ(inventory_error(c.entries), c.error) << c.what;
}

// A tag's attributes as written: qualified names with their prefixes, references replaced in the
// values, in document order; the element by its local name.
TEST(PackageInventory, ElementsCarryTheirAttributesAsWritten) {
  // Names and values alternate and a null pointer ends the list, which is the layout Expat hands
  // to its start-element handler. Five slots therefore make two attributes, and without the final
  // null the reader would run past the array.
  const char* attributes[] = {"xlink:href", "a&b.png", "media-type", "image/png", nullptr};
  EXPECT_EQ(collect_tag_attributes(attributes),
            (TagAttributes{{"xlink:href", "a&b.png"}, {"media-type", "image/png"}}));
  // The reference &#112; is the letter "p", so the value reads image/png. The prefixes opf and
  // xlink are never declared here, and the read must succeed all the same.
  auto elements = read_xml_elements("<opf:item xlink:href=\"a&amp;b.png\" media-type=\"image/&#112;ng\"/>", "x.opf");
  ASSERT_TRUE(elements) << elements.error();
  ASSERT_EQ(elements->size(), 1u);
  // The prefix is dropped from the element's name but kept on its attributes: opf:item becomes
  // "item" while xlink:href stays whole.
  EXPECT_EQ((*elements)[0].local_name, "item");
  EXPECT_EQ((*elements)[0].attributes, collect_tag_attributes(attributes));
  // A declaration holding "[" is refused even outside an internal subset.
  auto bracket = read_xml_elements("<!DOCTYPE p SYSTEM \"x[1].dtd\"><p/>", "x.opf");
  ASSERT_FALSE(bracket);
  EXPECT_EQ(bracket.error(), "Custom XML entities are not supported by safe shrink");
  // An external identifier without a bracket is accepted, so ordinary XHTML document types pass.
  EXPECT_TRUE(read_xml_elements("<!DOCTYPE p PUBLIC \"-//X//EN\" \"x.dtd\"><p/>", "x.opf"));
}

TEST(PackageInventory, KindsComeFromTheManifestFirst) {
  // The book contradicts its file names on purpose: notes.xhtml is declared as text/plain,
  // extra.opf and s.css are not declared at all, and f.woff2 and s.mp3 are declared without having
  // an entry.
  auto inventory = read_package_inventory(
      {entry("META-INF/container.xml", kContainer),
       entry("OEBPS/content.opf", opf("<item href=\"notes.xhtml\" media-type=\"text/plain\"/>"
                                      "<item href=\"f.woff2\" media-type=\"font/woff2\"/>"
                                      "<item href=\"s.mp3\" media-type=\"audio/mpeg\"/>")),
       entry("OEBPS/notes.xhtml", "x"), entry("OEBPS/extra.opf", opf("")), entry("OEBPS/s.css", ""),
       entry("mimetype", "application/epub+zip")});
  ASSERT_TRUE(inventory) << inventory.error();
  // The declared type wins over the extension. Going by the name would make this file markup, and
  // it would then be parsed although its content "x" is not a document.
  EXPECT_EQ(inventory->kinds.at("OEBPS/notes.xhtml"), ResourceKind::opaque);
  // A declared file gets a kind even though the book holds no such entry; at() would throw if it
  // were absent.
  EXPECT_EQ(inventory->kinds.at("OEBPS/f.woff2"), ResourceKind::opaque);
  EXPECT_EQ(inventory->kinds.at("OEBPS/s.mp3"), ResourceKind::opaque);
  // With no manifest item to go by, the extension decides: .opf is a package document and .css
  // below it a stylesheet.
  EXPECT_EQ(inventory->kinds.at("OEBPS/extra.opf"), ResourceKind::package);
  EXPECT_EQ(inventory->kinds.at("OEBPS/s.css"), ResourceKind::stylesheet);
  EXPECT_EQ(inventory->kinds.at("META-INF/container.xml"), ResourceKind::markup);
  EXPECT_EQ(inventory->kinds.at("mimetype"), ResourceKind::opaque);
}

// A renamed file whose new reference would begin with a colon in its first segment ("c:1.jpg"
// reads as a scheme) is reached through "./", so that the reference still names that file.
TEST(RewriteReference, AColonInTheFirstSegmentIsKeptFromReadingAsAScheme) {
  // The keys are full package paths, as they come out of resolving a reference, and not the text
  // written in a document. "./c:1.png" therefore has to be resolved to OEBPS/text/c:1.png before
  // its rename is found.
  const std::unordered_map<std::string, std::string> renames{{"OEBPS/text/c:1.png", "OEBPS/text/c:1.jpg"},
                                                            {"OEBPS/a:b/p.png", "OEBPS/a:b/p.jpg"}};
  const std::unordered_set<std::string> drops;
  RewriteContext context{renames, drops, {}, {}};
  struct Case {
    const char* base;
    const char* in;
    const char* out;
    const char* target;
  };
  // In the first row the new path relative to OEBPS/text is "c:1.jpg", so "./" goes in front and
  // the fragment "#x" is put back behind. In the last row the reference begins with "..", the
  // colon falls in the second segment, and no "./" is needed.
  const Case cases[] = {
      {"OEBPS/text/c1.xhtml", "./c:1.png#x", "./c:1.jpg#x", "OEBPS/text/c:1.jpg"},
      {"OEBPS/c.xhtml", "./a:b/p.png", "./a:b/p.jpg", "OEBPS/a:b/p.jpg"},
      {"OEBPS/text/c1.xhtml", "../a:b/p.png", "../a:b/p.jpg", "OEBPS/a:b/p.jpg"},
  };
  for (const Case& c : cases) {
    auto out = rewrite_reference(context, c.base, c.in, true);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, c.out) << c.in;
    // Resolving the rewritten reference again proves that it names the renamed file, which
    // comparing the text alone would not. Both layers are checked: no error, and a target inside
    // the package.
    auto back = resolve_package_reference(c.base, *out);
    ASSERT_TRUE(back && *back) << c.in;
    EXPECT_EQ((*back)->path, c.target) << c.in;
  }
}

// One context serves every call within a test, so the resources recorded by earlier calls are
// still there when a test looks at them at its end. GoogleTest builds a new fixture for each test,
// which keeps those records from leaking into the next one.
class Rewrites : public ::testing::Test {
 protected:
  std::unordered_map<std::string, std::string> renames_{{"OEBPS/images/p.png", "OEBPS/images/p.jpg"}};
  std::unordered_set<std::string> drops_{"OEBPS/images/gone.png"};
  // Members are initialised in the order they are declared, so the renames and drops must stay
  // above the context that is built from them.
  RewriteContext context_{renames_, drops_, {}, {}};

  // An error comes back with "!" in front, so one string can be compared for both outcomes. The
  // default base lies in OEBPS/styles, which is why a picture in OEBPS/images is reached through
  // "../images/".
  std::string css(std::string_view text, std::string_view base = "OEBPS/styles/s.css") {
    auto out = rewrite_css_references(context_, base, text);
    return out ? *out : "!" + out.error();
  }
  // The default base is a chapter. Tests that look at a manifest's paths pass OEBPS/content.opf
  // instead, because hrefs resolve against the document that holds them.
  std::string markup(std::string_view text, bool package = false,
                     std::string_view base = "OEBPS/text/c1.xhtml") {
    auto out = rewrite_markup_references(context_, base, text, package);
    return out ? *out : "!" + out.error();
  }
};

TEST_F(Rewrites, CssReferences) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Each url() that is read is written again in one form, lower case and double quoted, whether or
  // not its file was renamed; text in strings and comments is left alone. In "\41 .png" the hex
  // digits give "A" and the space merely ends the escape, so the name is "A.png". The class .image
  // is no function and passes, but "image (x)" is refused in spite of its space. A URL must be
  // followed by its closing bracket, so "url('x.png' y)" fails.
  const Case cases[] = {
      {"p { color: red; margin: 0 }", "p { color: red; margin: 0 }"},
      {"a{background:URL( '../images/a b.png' )}", "a{background:url(\"../images/a b.png\")}"},
      {"a{b:url(../images/p.png#x)}", "a{b:url(\"../images/p.jpg#x\")}"},
      {"a{b:url(/OEBPS/images/p.png)}", "a{b:url(\"../images/p.jpg\")}"},
      {"a{b:url(data:image/png;base64,AA)}", "a{b:url(\"data:image/png;base64,AA\")}"},
      {"@import '../images/p.png' screen;", "@import \"../images/p.jpg\" screen;"},
      {"a{content:\"url(x.png)\"} /* url(y.png) */", "a{content:\"url(x.png)\"} /* url(y.png) */"},
      {"a{b:url(\\41 .png)}", "a{b:url(\"A.png\")}"},
      {".image{x:1}", ".image{x:1}"},
      {"a{b:url(\\0)}", "!Invalid CSS code point"},
      {"a{b:IMAGE-SET(x)}", "!Unsupported CSS image function; original EPUB retained"},
      {"a{b:image (x)}", "!Unsupported CSS image function; original EPUB retained"},
      {"a{b:url('x.png' y)}", "!Unterminated CSS URL"},
      {"a{b:url(x\"y)}", "!Unsupported CSS URL"},
      {"a{b:url(x.png}", "!Unterminated CSS URL"},
      {"a{b:\"open}", "!Unterminated CSS string"},
      {"/* open", "!Unterminated CSS comment"},
      {"\\61 {x:1}", "!Escaped CSS identifiers are not supported by safe shrink"},
  };
  for (const auto& c : cases) EXPECT_EQ(css(c.in), c.out) << c.in;
  // What is recorded is the name after the rename, so a later check has to look for p.jpg and not
  // p.png.
  EXPECT_TRUE(context_.used_resources.contains("OEBPS/images/p.jpg"));
  // x.png appears inside a string and in URLs that failed to parse, and none of these counts as a
  // reference.
  EXPECT_FALSE(context_.referenced_resources.contains("OEBPS/styles/x.png"));
  // The escaped name is recorded decoded and resolved against the stylesheet. Nothing looks here
  // whether such a file exists; the package rewrite is what reports a missing resource.
  EXPECT_TRUE(context_.referenced_resources.contains("OEBPS/styles/A.png"));
}

TEST_F(Rewrites, MarkupRefusesDynamicReferences) {
  // Each text has its own cause: a script element, an event handler attribute, a srcset, an SVG
  // animation of a reference, and xml:base. The last would change what relative references resolve
  // against, so a rewrite computed from the document's own path could name the wrong file.
  const char* refused[] = {
      "<html><script src=\"a.js\"/></html>",
      "<html><p onclick=\"x()\">a</p></html>",
      "<html><img src=\"a.png\" srcset=\"b.png 2x\"/></html>",
      "<svg><animate href=\"#a\"/></svg>",
      "<html xml:base=\"https://a.org/\"/>",
  };
  for (const char* text : refused)
    EXPECT_EQ(markup(text), "!Dynamic or based resource references are not supported by safe shrink") << text;
  // A second root and elements left open get the same message, because both are found wanting when
  // the document is judged at its end.
  EXPECT_EQ(markup("<html><body><p>a</p></body></html><html/>"), "!Malformed XML document");
  EXPECT_EQ(markup("<html><body>"), "!Malformed XML document");
  // The content of a style element is read as CSS text, so a child element in it has no meaning
  // that could be carried over.
  EXPECT_EQ(markup("<html><style><b/></style></html>"), "!Markup inside a CSS style block");
  // The properties attribute is a list separated by spaces, and "scripted" must be found beside
  // "nav". The media type is text/plain, so the refusal cannot come from the type.
  EXPECT_EQ(
      markup(opf("<item id=\"s\" href=\"s.js\" media-type=\"text/plain\" properties=\"nav scripted\"/>"),
             true),
      "!Scripted EPUBs cannot safely be shrunk");
  EXPECT_EQ(markup("<!DOCTYPE html [<!ENTITY x \"y\">]><html/>"),
            "!Custom XML entities are not supported by safe shrink");
  // An end tag with no open element, in a content or a package document.
  EXPECT_EQ(markup("<html><body/></html></html>"), "!Unmatched XML end tag");
  // Text after the root element is written back like any other text.
  EXPECT_EQ(markup("<html><body/></html>\n tail &amp; end"), "<html><body/></html>\n tail &amp; end");
  // The package already closes its own root, so this further end tag has nothing to match. The
  // space before ">" is legal in an end tag and must not hide it.
  EXPECT_EQ(markup(opf("") + "</package >", true, "OEBPS/content.opf"), "!Unmatched XML end tag");
  // An entity nothing declares cannot be put into style text.
  EXPECT_EQ(markup("<!DOCTYPE html><html><style>p{}&nbsp;</style></html>"), "!undefined entity &nbsp;");
}

// Text, comments and further elements around the root are read like any others: the document
// is judged whole, by its one root, after every piece has had its turn.
TEST_F(Rewrites, MarkupReadsTheTopLevelPieceByPiece) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Faults that are met while reading win over the verdict on the root. In "<html/><p/><script/>"
  // the second root is already one too many, yet the script is what gets reported, because the
  // count of roots is judged last. Text without an element has no root and is malformed. In a
  // style element "]]>" comes back as "]]&gt;", since that text is parsed as CSS and escaped
  // again, while ordinary text is copied as it stood.
  const Case cases[] = {
      {"<html/>x<!--c-->", "<html/>x<!--c-->"},
      {"<!--c-->x<html><p/></html>\n", "<!--c-->x<html><p/></html>\n"},
      {"<html/>x<p/>", "!Malformed XML document"},
      {"<html/><p>&nbsp;</p>", "!Malformed XML document"},
      {"x", "!Malformed XML document"},
      {"<html/><p/><script/>", "!Dynamic or based resource references are not supported by safe shrink"},
      {"<html/>x</html >", "!Unmatched XML end tag"},
      {"<html/><p>", "!Malformed XML document"},
      // Declarations anywhere and "]]>" in text are pieces like any other, written back.
      {"<html/><?xml version=\"1.0\"?>\n<!DOCTYPE html>]]>", "<html/><?xml version=\"1.0\"?>\n<!DOCTYPE html>]]>"},
      {"<!--c--><?xml version='1.0'?><html><p>a ]]> b<?XML x?></p><!DOCTYPE p></html>",
       "<!--c--><?xml version='1.0'?><html><p>a ]]> b<?XML x?></p><!DOCTYPE p></html>"},
      {"<html><style>p{}]]></style></html>", "<html><style>p{}]]&gt;</style></html>"},
      {"<html/><!DOCTYPE p [<!ENTITY e \"x\">]>", "!Custom XML entities are not supported by safe shrink"},
      {"<html/><?xml version=\"1.0\"?><p/>", "!Malformed XML document"},
  };
  for (const auto& c : cases) EXPECT_EQ(markup(c.in), c.out) << c.in;
  // A declaration after the root is copied in package documents too, and the output equals the
  // input because opf() already writes its tags in the normalised form.
  const std::string package = opf("") + "<?xml version=\"1.0\"?>";
  EXPECT_EQ(markup(package, true, "OEBPS/content.opf"), package);
  // The package's first fault is the one it meets first.
  EXPECT_EQ(markup(opf("<item id=\"s\" href=\"s.js\" media-type=\"text/plain\" properties=\"scripted\"/>") +
                       "<!DOCTYPE p [<!ENTITY e \"x\">]>",
                   true, "OEBPS/content.opf"),
            "!Scripted EPUBs cannot safely be shrunk");
  // A declaration of entities in a package does not end its first reading: a syntax fault after
  // it is told by that reading, without the path; alone, the second reading refuses it.
  const std::string declared = "<?xml version=\"1.0\"?>\n<!DOCTYPE package [<!ENTITY e \"x\">]>\n";
  const std::string faulty = markup(declared + opf("<item id=\"a\" =/>").substr(39), true, "OEBPS/content.opf");
  EXPECT_EQ(faulty.rfind("!line 3, ", 0), 0u) << faulty;
  EXPECT_EQ(markup(declared + opf("").substr(39), true, "OEBPS/content.opf"),
            "!Custom XML entities are not supported by safe shrink");
  // A later reader fault is the reader's, told with the document's path.
  EXPECT_EQ(markup("<html/><p></q>").rfind("!OEBPS/text/c1.xhtml: line 1, ", 0), 0u) << markup("<html/><p></q>");
  // The offset counts from 0: "a" is byte 0 and the invalid 0xff is byte 1.
  EXPECT_EQ(utf8_text_from_bytes("a\xff").error(), "invalid UTF-8 sequence at byte 1");
}

TEST_F(Rewrites, MarkupRewritesReferencesAndKeepsTheRest) {
  // Nothing to change: text, comments, declarations as they were; tags normalised.
  const std::string plain =
      "<?xml version='1.0'?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"x.dtd\">\n<!-- note "
      "-->\n<html><body   class='a'  title=\"&#65;&amp;\">"
      "<p>Fish &amp; chips&#160;&nbsp;<![CDATA[<raw>]]></p><?pi x?></body></html>";
  // Attributes are decoded and written anew, so the single quotes become double, the run of spaces
  // shrinks to one and "&#65;" turns into "A". Text is not decoded, so "&#160;" stays exactly as
  // it was, and so do the CDATA section and the processing instruction.
  EXPECT_EQ(markup(plain),
            "<?xml version='1.0'?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"x.dtd\">\n<!-- "
            "note -->\n<html><body class=\"a\" title=\"A&amp;\">"
            "<p>Fish &amp; chips&#160;&nbsp;<![CDATA[<raw>]]></p><?pi x?></body></html>");
  // A presentation attribute such as fill is read as CSS. Its url() gains double quotes, which
  // must be written as &quot; because the attribute is itself in double quotes. The object's type
  // follows its renamed file from image/png to image/jpeg; leaving it would declare the wrong
  // format for the picture.
  EXPECT_EQ(
      markup(
          "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><image xlink:href=\"../images/p.png\"/>"
          "<rect fill=\"url(#grad)\"/><object type=\"image/png\" data=\"../images/p.png\"></object></svg>"),
      "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><image xlink:href=\"../images/p.jpg\"/>"
      "<rect fill=\"url(&quot;#grad&quot;)\"/><object type=\"image/jpeg\" "
      "data=\"../images/p.jpg\"></object></svg>");
  // An entity reference nothing declares is written back as it stands, with or without a
  // document type declaration.
  for (const char* text : {"<!DOCTYPE html>\n<html><p>a&nbsp;b&copy;</p></html>", "<html><p>a&nbsp;b&copy;</p></html>"})
    EXPECT_EQ(markup(text), text);
  // A reference made of a fragment alone resolves to the document that holds it, so url(#grad)
  // records the chapter itself as used.
  EXPECT_TRUE(context_.used_resources.contains("OEBPS/text/c1.xhtml"));
  // The style text is escaped after the CSS rewrite, turning ">" and the new quotes into
  // references. An XML reader decodes them again, so the stylesheet it sees has the same selector
  // and the new URL.
  EXPECT_EQ(markup("<html><style>a > b { background: url(../images/p.png) }</style></html>"),
            "<html><style>a &gt; b { background: url(&quot;../images/p.jpg&quot;) }</style></html>");
}

TEST_F(Rewrites, ManifestItemsFollowRenamesAndDrops) {
  // The dropped picture is listed twice, once as an empty element and once with a child, because
  // the second form must be skipped up to its end tag and not just for one tag. The cover meta
  // stands before the manifest and names an item by its id, "c", not by its path.
  const auto out =
      markup(opf("<item id=\"p\" href=\"images/p.png\" media-type=\"image/png\"/>"
                 "<item id=\"g\" href=\"images/gone.png\" media-type=\"image/png\"/>"
                 "<item id=\"g2\" href=\"images/gone.png\" media-type=\"image/png\"><x/></item>"
                 "<item id=\"c\" href=\"images/c.png\" media-type=\"image/png\"/>"
                 "<item id=\"k\" href=\"images/k.png\" media-type=\"image/png\" properties=\"cover-image\"/>",
                 "<meta name=\"cover\" content=\"c\"/>"),
             true, "OEBPS/content.opf");
  EXPECT_NE(out.find("<item id=\"p\" href=\"images/p.jpg\" media-type=\"image/jpeg\"/>"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("gone"), std::string::npos) << out;
  // Items record their files as referenced; only the cover (by meta or property) as used.
  EXPECT_TRUE(context_.referenced_resources.contains("OEBPS/images/p.jpg"));
  // An item in the manifest does not make a picture used. Were the two records one, a picture that
  // only the manifest lists could never be told apart from one that a page shows.
  EXPECT_FALSE(context_.used_resources.contains("OEBPS/images/p.jpg"));
  EXPECT_TRUE(context_.used_resources.contains("OEBPS/images/c.png"));
  EXPECT_TRUE(context_.used_resources.contains("OEBPS/images/k.png"));
  // A dropped item is skipped until it closes. Here the document ends first, and that has to be an
  // error and not a silently shortened manifest.
  EXPECT_EQ(markup("<package><manifest><item id=\"g\" href=\"images/gone.png\" media-type=\"image/png\">",
                   true, "OEBPS/content.opf"),
            "!Unclosed manifest item");
}

// Tests reach into this list by position: 2 is the package, 3 the chapter, 4 the stylesheet, 5
// p.png and 6 q.png, so new entries belong at the end. The stylesheet shows p.png whatever the
// chapter says, while q.png is named by nothing unless the extra items list it. The odd spaces in
// the body tag and the single quotes in the CSS would be normalised by a rewrite, which makes it
// visible whether one took place.
std::vector<EpubEntry> small_book(const std::string& chapter_body, const std::string& extra_items = "") {
  return {entry("mimetype", "application/epub+zip"),
          entry("META-INF/container.xml", kContainer),
          entry("OEBPS/content.opf",
                opf("<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                    "<item id=\"s\" href=\"s.css\" media-type=\"text/css\"/>"
                    "<item id=\"p\" href=\"p.png\" media-type=\"image/png\"/>" +
                    extra_items)),
          entry("OEBPS/c1.xhtml", "<html><head><link href=\"s.css\" rel=\"stylesheet\"/></head><body   >" +
                                      chapter_body + "</body></html>"),
          entry("OEBPS/s.css", "body { background: url('p.png') }"),
          entry("OEBPS/p.png", "PNG"),
          entry("OEBPS/q.png", "Q")};
}

TEST(PackageRewrite, PlansChecksAndApplies) {
  const auto book =
      small_book("<img src=\"p.png\" alt=\"\"/>", "<item id=\"q\" href=\"q.png\" media-type=\"image/png\"/>");
  // With no renames and no drops this works as a scan: references are read and checked, and the
  // used resources collected.
  auto plan = rewrite_epub_package(book, {}, {});
  ASSERT_TRUE(plan) << plan.error();
  ASSERT_EQ(plan->entries.size(), book.size());
  for (std::size_t i = 0; i < book.size(); ++i) {
    EXPECT_EQ(plan->entries[i].name, book[i].name);
    // The bytes must be the same as before. The rewriters would have turned "<body   >" into
    // "<body>" and requoted the CSS, so equality shows that their output was not taken when
    // nothing needed to change.
    EXPECT_EQ(plan->entries[i].data, book[i].data);
  }
  EXPECT_TRUE(plan->used_resources.contains("OEBPS/p.png"));
  // q.png is listed in the manifest and shown nowhere, which is what makes it a picture that may
  // be dropped.
  EXPECT_FALSE(plan->used_resources.contains("OEBPS/q.png"));

  // Dropping the image only the manifest names, renaming the shown one.
  auto applied = rewrite_epub_package(book, {{"OEBPS/p.png", "OEBPS/p.jpg"}}, {"OEBPS/q.png"});
  ASSERT_TRUE(applied) << applied.error();
  std::vector<std::string> names;
  for (const auto& e : applied->entries) names.push_back(e.name);
  // A renamed entry keeps its place, so p.jpg stands where p.png stood, and a dropped one leaves
  // no gap. The mimetype entry stays first, as the EPUB container format requires.
  EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "META-INF/container.xml", "OEBPS/content.opf",
                                             "OEBPS/c1.xhtml", "OEBPS/s.css", "OEBPS/p.jpg"}));
  // This time the chapter did change, and its body tag comes out normalised along with the new
  // reference.
  EXPECT_NE(applied->entries[3].data.find("<body><img src=\"p.jpg\" alt=\"\"/>"), std::string::npos);
  EXPECT_EQ(applied->entries[4].data, "body { background: url(\"p.jpg\") }");
  EXPECT_EQ(applied->entries[2].data.find("q.png"), std::string::npos);
  EXPECT_TRUE(applied->used_resources.contains("OEBPS/p.jpg"));

  const auto error = [&](const std::vector<EpubEntry>& entries,
                         std::unordered_map<std::string, std::string> renames,
                         std::unordered_set<std::string> drops) {
    auto out = rewrite_epub_package(entries, renames, drops);
    return out ? std::string() : out.error();
  };
  EXPECT_EQ(error(small_book("<img src=\"none.png\"/>"), {}, {}),
            "Cannot safely shrink: resource OEBPS/none.png is missing; the original EPUB was retained");
  // The chapter and the stylesheet still show p.png, so dropping it leaves references to nothing.
  // The rewrite has to notice this itself, since its caller chooses the drops.
  EXPECT_EQ(error(book, {}, {"OEBPS/p.png"}),
            "Cannot safely shrink: resource OEBPS/p.png is missing; the original EPUB was retained");
  // Neither old name clashes with an entry; the duplicate arises only from giving both pictures
  // the same new name.
  EXPECT_EQ(error(book, {{"OEBPS/p.png", "OEBPS/x.png"}, {"OEBPS/q.png", "OEBPS/x.png"}}, {}),
            "Duplicate EPUB entry: OEBPS/x.png");
  // A path that is both renamed and dropped is dropped. Its new name p.png therefore never meets
  // the real p.png, and there is no duplicate.
  EXPECT_EQ(error(book, {{"OEBPS/q.png", "OEBPS/p.png"}}, {"OEBPS/q.png"}), "");
  auto latin1 = book;
  // 0xe9 opens a three-byte sequence in UTF-8, but a quotation mark follows it. The text is
  // refused even though nothing is being renamed, because references cannot be read from it.
  latin1[4].data = "body { font-family: \"Caf\xe9\" }";
  EXPECT_EQ(error(latin1, {}, {}), "OEBPS/s.css is not UTF-8");
}

TEST(ShrinkPlan, FollowsTheRulesInOrder) {
  struct Case {
    const char* path;
    std::uint64_t bytes;
    bool referenced;
    std::optional<ImageDimensions> size;
    bool translucent;
    EpubImagePlan plan;
  };
  // The rules are tried in order. An unreferenced picture is dropped whatever else is known about
  // it, and one without a readable size is left even at a million bytes. Up to and including
  // 65,536 bytes a picture is left, even at 4000 by 3000 pixels. Beyond that a side over 2048
  // means a resize: 2048 is still within the limit and 2049 is not. What remains is recompressed
  // if it is an opaque PNG, and left if it is a JPEG or translucent. The extension may be in
  // capitals.
  const Case cases[] = {
      {"a.gif", 10, false, std::nullopt, false, EpubImagePlan::drop},
      {"a.png", 1'000'000, true, std::nullopt, false, EpubImagePlan::leave},
      {"a.png", 65'536, true, ImageDimensions{4000, 3000}, false, EpubImagePlan::leave},
      {"a.png", 65'537, true, ImageDimensions{2048, 100}, false, EpubImagePlan::recompress},
      {"a.JPEG", 500'000, true, ImageDimensions{2049, 100}, false, EpubImagePlan::resize},
      {"a.JPG", 500'000, true, ImageDimensions{1000, 800}, false, EpubImagePlan::leave},
      {"a.png", 500'000, true, ImageDimensions{1000, 1000}, true, EpubImagePlan::leave},
      {"a.png", 500'000, true, ImageDimensions{3000, 3000}, true, EpubImagePlan::resize},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plan_epub_image(c.path, c.bytes, c.referenced, c.size, c.translucent), c.plan)
        << c.path << c.bytes;
  // The longer side becomes 2048 and the other follows in proportion: 4096 by 3000 is halved to
  // 2048 by 1500. For 5000 by 1 the short side would come to about 0.41, and it is held at 1 so
  // that the picture does not vanish. A picture already within the limit is returned unchanged.
  const auto scaled = [](std::uint32_t w, std::uint32_t h) {
    const auto s = scaled_to_longest_side({w, h});
    return std::to_string(s.width) + "x" + std::to_string(s.height);
  };
  EXPECT_EQ(scaled(4096, 3000), "2048x1500");
  EXPECT_EQ(scaled(5000, 1), "2048x1");
  EXPECT_EQ(scaled(4000, 3000), "2048x1536");
  EXPECT_EQ(scaled(2048, 10), "2048x10");
  // Extensions are compared without regard to case, and a kind the report does not single out,
  // such as .htm or .svg here, is "other".
  EXPECT_EQ(epub_entry_kind("A.WOFF2"), "font");
  EXPECT_EQ(epub_entry_kind("c.htm"), "other");
  EXPECT_EQ(epub_entry_kind("x.svg"), "other");
  EXPECT_EQ(epub_entry_kind(".js"), "other");
  EXPECT_EQ(epub_entry_kind("p.opf"), "text");
}

// Random colours hardly compress, so the encoded size stays near the raw size and a test can
// choose it through the dimensions. The fixed seed gives the same bytes on each run. Every fourth
// byte is alpha, either 128 or 255 throughout.
std::string noise_png(std::uint32_t width, std::uint32_t height, bool translucent) {
  // The width is widened first, so that the product is computed in size_t and not in 32 bits.
  domain::RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  std::mt19937 random(7);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = i % 4 == 3 ? (translucent ? 128 : 255) : static_cast<std::uint8_t>(random());
  return *domain::encode_png(picture);
}

// A 16-bit alpha of 65534 rounds to 255 at 8 bits; it is still translucent.
TEST(ShrinkPlan, TranslucencyIsJudgedAtTheDepthTheAlphaIsStored) {
  static constexpr char kAlpha65534[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x10"
      "\x06\x00\x00\x00\x4f\x85\x18\xca\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\x60\x7e\xc1\x7e\x81\x7b"
      "\xc7\xff\x7f\x00\x10\x03\x04\x83\x37\xa3\x18\xf4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  static constexpr char kAlpha65535[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x10"
      "\x06\x00\x00\x00\x4f\x85\x18\xca\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\x60\x7e\xc1\x7e\x81\x7b"
      "\xc7\xff\xff\x00\x10\x04\x04\x84\xb2\x38\x8f\x0a\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  const struct {
    // The length is given because the bytes contain zeros, and a string built from the pointer
    // alone would end at the first of them. The array holds one more byte than the picture, the
    // terminating null, hence the minus one.
    std::string png;
    bool translucent;
  } cases[] = {
      {std::string(kAlpha65534, sizeof kAlpha65534 - 1), true},
      {std::string(kAlpha65535, sizeof kAlpha65535 - 1), false},
      {noise_png(2, 2, true), true},
      {noise_png(2, 2, false), false},
  };
  for (const auto& c : cases) {
    const auto picture = domain::decode_raster_rgba(c.png);
    ASSERT_TRUE(picture);
    // The file's bytes are passed along with the decoded pixels because the pixels cannot answer
    // alone: 65534 / 257 is about 254.996, which is stored as 255 in 8 bits, the same as a fully
    // opaque 65535.
    EXPECT_EQ(has_translucent_pixels(*picture, c.png), c.translucent);
  }
}

class ShrinkFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders. One test also counts the files in its folder, so nothing else may write there.
    folder_ = fs::temp_directory_path() / ("sorvel-shrink-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by an interrupted run could carry the same name.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The name may contain a folder, which has to exist already because opening an output file does
  // not create one. Writing a second book under the same name replaces the first.
  fs::path write_book(const std::vector<EpubEntry>& entries, const std::string& name = "Book.EPUB") {
    std::vector<FixtureEntry> fixture;
    // The mimetype entry is stored without compression, as the EPUB container format demands; the
    // others are deflated.
    for (const auto& e : entries)
      fixture.push_back({.name = e.name, .content = e.data, .deflate = e.name != "mimetype"});
    const auto path = folder_ / name;
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before its path is returned.
    std::ofstream(path, std::ios::binary) << archive::testing::make_zip(fixture);
    return path;
  }
  static std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path folder_;
};

TEST_F(ShrinkFiles, ShrinksWeighsAndRewritesReferences) {
  // Each picture is there for one rule: p.png, t.png and a.png are shown by the chapter, a.jpg and
  // unused.gif are listed in the manifest alone, and q.png is named nowhere.
  auto book =
      small_book("<img src=\"p.png\" alt=\"\"/><img src=\"t.png\" alt=\"\"/><img src=\"a.png\" alt=\"\"/>",
                 "<item id=\"t\" href=\"t.png\" media-type=\"image/png\"/>"
                 "<item id=\"a\" href=\"a.png\" media-type=\"image/png\"/>"
                 "<item id=\"aj\" href=\"a.jpg\" media-type=\"image/jpeg\"/>"
                 "<item id=\"u\" href=\"unused.gif\" media-type=\"image/gif\"/>");
  book[5].data = noise_png(3000, 1500, false);  // p.png: opaque, too large
  // Its width of 2100 is past the limit, and being translucent it cannot become a JPEG.
  book.push_back(entry("OEBPS/t.png", noise_png(2100, 300, true)));
  // This one is within 2048 pixels, opaque and heavy, so it is recompressed at its own size.
  book.push_back(entry("OEBPS/a.png", noise_png(600, 400, false)));
  // The content is not a real JPEG. The entry matters for its name, which is the one a.png would
  // take after recompression.
  book.push_back(entry("OEBPS/a.jpg", "JPEGISH"));
  book.push_back(entry("OEBPS/unused.gif", "GIF89a"));
  const auto path = write_book(book);

  // The book is weighed first, because shrinking replaces the file that the report describes.
  auto report = weigh_epub(path);
  ASSERT_TRUE(report) << report.error();
  std::map<std::string, std::string> plans;
  for (const auto& e : report->entries)
    plans[e.path] = std::string(plan_name(e.plan)) + (e.referenced ? "" : " unused");
  EXPECT_EQ(plans["OEBPS/p.png"], "resize");
  EXPECT_EQ(plans["OEBPS/t.png"], "resize");
  EXPECT_EQ(plans["OEBPS/a.png"], "recompress");
  EXPECT_EQ(plans["OEBPS/q.png"], "drop unused");
  EXPECT_EQ(plans["OEBPS/unused.gif"], "drop unused");
  EXPECT_EQ(plans["OEBPS/content.opf"], "leave");
  EXPECT_TRUE(report->can_shrink);
  EXPECT_EQ(report->unreferenced_image_bytes,
            1u + 6u + 7u);  // q.png, unused.gif, a.jpg (only the manifest names it)
  // The report runs from the heaviest entry to the lightest.
  for (std::size_t i = 1; i < report->entries.size(); ++i)
    EXPECT_GE(report->entries[i - 1].bytes, report->entries[i].bytes);

  auto result = shrink_epub(path);
  ASSERT_TRUE(result) << result.error();
  EXPECT_LT(result->now_bytes, result->was_bytes);
  EXPECT_EQ(result->now_bytes, fs::file_size(path));
  std::map<std::string, std::string> actions;
  for (const auto& image : result->images) actions[image.path] = image.action;
  // Only pictures that were changed or removed are listed. The rewritten chapter, stylesheet and
  // package do not appear.
  EXPECT_EQ(actions, (std::map<std::string, std::string>{{"OEBPS/a.jpg", "dropped"},
                                                         {"OEBPS/a.png", "recompressed"},
                                                         {"OEBPS/p.png", "resized"},
                                                         {"OEBPS/q.png", "dropped"},
                                                         {"OEBPS/t.png", "resized"},
                                                         {"OEBPS/unused.gif", "dropped"}}));

  auto shrunk = read_epub_entries(path);
  ASSERT_TRUE(shrunk) << shrunk.error();
  std::map<std::string, std::string> files;
  for (const auto& e : *shrunk) files[e.name] = e.data;
  // This is read from the list and not from the map, because the map sorts by name and loses the
  // order in the archive.
  EXPECT_EQ(shrunk->front().name, "mimetype");
  ASSERT_TRUE(files.contains("OEBPS/p.jpg"));
  const auto p = domain::raster_pixel_size(files["OEBPS/p.jpg"]);
  // The sides follow from 3000 by 1500: the longer becomes 2048 and the other 1500 × 2048 / 3000 =
  // 1024.
  EXPECT_EQ(p, (domain::PixelSize{2048, 1024}));
  // Here 300 × 2048 / 2100 is 292.57, which rounds to 293. The name still ends in .png, since the
  // transparency had to be kept.
  EXPECT_EQ(domain::raster_pixel_size(files["OEBPS/t.png"]), (domain::PixelSize{2048, 293}));
  // a.png's JPEG name was taken by a.jpg (dropped, but its name stays claimed).
  EXPECT_TRUE(files.contains("OEBPS/a-sorvel-shrunk-1.jpg"));
  EXPECT_FALSE(files.contains("OEBPS/a.jpg") || files.contains("OEBPS/p.png") ||
               files.contains("OEBPS/q.png") || files.contains("OEBPS/unused.gif"));
  EXPECT_NE(files["OEBPS/c1.xhtml"].find("<img src=\"p.jpg\" alt=\"\"/><img src=\"t.png\" alt=\"\"/>"
                                         "<img src=\"a-sorvel-shrunk-1.jpg\" alt=\"\"/>"),
            std::string::npos)
      << files["OEBPS/c1.xhtml"];
  EXPECT_EQ(files["OEBPS/s.css"], "body { background: url(\"p.jpg\") }");
  EXPECT_NE(files["OEBPS/content.opf"].find("href=\"p.jpg\" media-type=\"image/jpeg\""), std::string::npos);

  // Once shrunk, nothing is left to gain: the file stays as it is.
  const auto before = slurp(path);
  // A second run must find no work. The JPEGs are now within 2048 pixels, t.png is translucent and
  // within the limit too, and the unused pictures are gone. Without this, each run could
  // recompress the pictures again and lose a little quality.
  auto again = shrink_epub(path);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->images.empty());
  EXPECT_EQ(again->was_bytes, again->now_bytes);
  EXPECT_EQ(slurp(path), before);
}

// The heaviest pictures are the ones worth shrinking: neither an entry's encoded size
// nor a side past 8192 pixels keeps it from being decoded, weighed and scaled down.
TEST_F(ShrinkFiles, HeavyOrVeryWidePicturesAreShrunkToo) {
  auto book = small_book("<img src=\"p.png\" alt=\"\"/><img src=\"wide.png\" alt=\"\"/>",
                         "<item id=\"w\" href=\"wide.png\" media-type=\"image/png\"/>");
  // The raw pixels take 3200 × 3200 × 4 = 40,960,000 bytes, and noise keeps the encoded entry
  // close to that.
  book[5].data = noise_png(3200, 3200, true);
  book.push_back(entry("OEBPS/wide.png", noise_png(9000, 40, false)));  // a side past 8192 pixels
  // This guards the test's own premise: if the encoder made the picture much smaller, the rest
  // would pass without trying a heavy entry.
  ASSERT_GT(book[5].data.size(), 32'000'000u);
  const auto path = write_book(book);

  auto report = weigh_epub(path);
  ASSERT_TRUE(report) << report.error();
  // The entry is searched for by path, since the report is ordered by weight and not by place in
  // the book.
  const auto weighed = std::find_if(report->entries.begin(), report->entries.end(),
                                    [](const auto& e) { return e.path == "OEBPS/p.png"; });
  ASSERT_NE(weighed, report->entries.end());
  ASSERT_TRUE(weighed->dimensions);
  EXPECT_EQ(weighed->dimensions->width, 3200u);
  EXPECT_EQ(plan_name(weighed->plan), "resize");
  const auto wide = std::find_if(report->entries.begin(), report->entries.end(),
                                 [](const auto& e) { return e.path == "OEBPS/wide.png"; });
  ASSERT_NE(wide, report->entries.end());
  EXPECT_TRUE(wide->dimensions);
  EXPECT_EQ(plan_name(wide->plan), "resize");

  auto result = shrink_epub(path);
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->images.size(), 3u);  // p.png and wide.png resized; q.png, named by nothing, dropped
  // q.png stands between the two resized pictures in the list, so wide.png is at index 2.
  EXPECT_EQ(result->images[0].path, "OEBPS/p.png");
  EXPECT_EQ(result->images[0].action, "resized");
  EXPECT_EQ(result->images[2].path, "OEBPS/wide.png");
  EXPECT_EQ(result->images[2].action, "resized");
  auto shrunk = read_epub_entries(path);
  ASSERT_TRUE(shrunk) << shrunk.error();
  const auto shown = std::find_if(shrunk->begin(), shrunk->end(), [](const auto& e) { return e.name == "OEBPS/p.png"; });
  ASSERT_NE(shown, shrunk->end());
  EXPECT_EQ(domain::raster_pixel_size(shown->data), (domain::PixelSize{2048, 2048}));
}

// A one-pixel PNG whose header claims another size (its checksum made again).
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
  domain::RgbaPicture dot{1, 1, {0, 0, 0, 255}};
  std::string png = *domain::encode_png(dot);
  // In a PNG the header's data begins at byte 16, with the width and then the height, each in four
  // bytes with the highest first. For 60,000, which is 0xEA60, the bytes are 00 00 EA 60.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  std::uint32_t crc = 0xffffffffu;
  // The checksum of a PNG chunk covers its type and its data but not its length: 4 + 13 bytes,
  // from 12 up to and including 28. It is stored right after them, at byte 29. With the old
  // checksum a reader could reject the file as damaged before it ever considered the size.
  for (std::size_t at = 12; at < 29; ++at) {
    crc ^= static_cast<std::uint8_t>(png[at]);
    // The mask is all ones when the lowest bit is set and zero otherwise, so the polynomial is
    // applied only in the first case, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xffffffffu;
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

// A cover of 6000 × 6000 pixels (36 million) is an ordinary picture to shrink, not one too large
// to read: it is weighed with its size and scaled down to 2048 pixels a side.
TEST_F(ShrinkFiles, ALargeCoverIsWeighedAndScaledDown) {
  constexpr std::uint32_t kSide = 6000;
  domain::RgbaPicture cover{kSide, kSide, std::vector<std::uint8_t>(std::size_t{kSide} * kSide * 4)};
  // The slow gradient encodes far better than noise would. The divisor 24 keeps the values within
  // a byte, since 5999 / 24 is 249.
  for (std::uint32_t y = 0; y < kSide; ++y)
    for (std::uint32_t x = 0; x < kSide; ++x) {
      std::uint8_t* p = &cover.pixels[(std::size_t{y} * kSide + x) * 4];
      p[0] = static_cast<std::uint8_t>(x / 24);
      p[1] = static_cast<std::uint8_t>(y / 24);
      p[2] = 90;
      p[3] = 200;  // translucent: it stays a PNG under its own name
    }
  auto book = small_book("<img src=\"p.png\" alt=\"\"/><img src=\"huge.png\" alt=\"\"/>",
                         "<item id=\"h\" href=\"huge.png\" media-type=\"image/png\"/>");
  book[5].data = *domain::encode_png(cover);
  // Below this size the plan would be to leave the picture, whatever its dimensions, and the test
  // would not reach the scaling.
  ASSERT_GT(book[5].data.size(), kSmallImageBytes);
  book.push_back(entry("OEBPS/huge.png", png_claiming(60'000, 60'000)));
  const auto path = write_book(book);

  auto report = weigh_epub(path);
  ASSERT_TRUE(report) << report.error();
  const auto weighed = std::find_if(report->entries.begin(), report->entries.end(),
                                    [](const auto& e) { return e.path == "OEBPS/p.png"; });
  ASSERT_NE(weighed, report->entries.end());
  ASSERT_TRUE(weighed->dimensions);
  EXPECT_EQ(weighed->dimensions->width, kSide);
  EXPECT_EQ(plan_name(weighed->plan), "resize");
  // Only p.png is counted here. huge.png adds nothing, because a picture whose size was not
  // accepted cannot be judged too large.
  EXPECT_EQ(report->oversized_image_bytes, book[5].data.size());
  // A few hundred bytes that claim 3.6 billion pixels are not decoded at all.
  const auto huge = std::find_if(report->entries.begin(), report->entries.end(),
                                 [](const auto& e) { return e.path == "OEBPS/huge.png"; });
  ASSERT_NE(huge, report->entries.end());
  EXPECT_FALSE(huge->dimensions);
  EXPECT_EQ(plan_name(huge->plan), "leave");

  auto result = shrink_epub(path);
  ASSERT_TRUE(result) << result.error();
  ASSERT_FALSE(result->images.empty());
  EXPECT_EQ(result->images[0].path, "OEBPS/p.png");
  EXPECT_EQ(result->images[0].action, "resized");
  auto shrunk = read_epub_entries(path);
  ASSERT_TRUE(shrunk) << shrunk.error();
  const auto shown = std::find_if(shrunk->begin(), shrunk->end(), [](const auto& e) { return e.name == "OEBPS/p.png"; });
  ASSERT_NE(shown, shrunk->end());
  EXPECT_EQ(domain::raster_pixel_size(shown->data), (domain::PixelSize{2048, 2048}));
}

TEST_F(ShrinkFiles, RefusalsLeaveTheFileAsItWas) {
  auto scripted = small_book("<script src=\"x.js\"/>");
  // The book gets a picture that would be resized, so there is real work to do and the refusal
  // comes from the script.
  scripted[5].data = noise_png(3000, 100, false);
  // The books are written while this list is built, so both files exist before the first one is
  // shrunk.
  const auto cases = std::vector<std::pair<fs::path, std::string>>{
      {write_book(scripted, "scripted.epub"),
       "Dynamic or based resource references are not supported by safe shrink"},
      {write_book(small_book("<img src=\"none.png\"/>"), "missing.epub"),
       "Cannot safely shrink: resource OEBPS/none.png is missing; the original EPUB was retained"},
  };
  for (const auto& [path, message] : cases) {
    const auto before = slurp(path);
    auto result = shrink_epub(path);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), message);
    EXPECT_EQ(slurp(path), before);
  }
  const auto damaged = folder_ / "damaged.epub";
  const auto whole = slurp(write_book(small_book("")));
  // A zip is read from the record at its very end, which takes at least 22 bytes. Cutting off 30
  // destroys it, so the archive cannot be opened although its first entries are still there.
  std::ofstream(damaged, std::ios::binary) << whole.substr(0, whole.size() - 30);
  auto result = shrink_epub(damaged);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("That file is not a readable EPUB: ")) << result.error();
  EXPECT_EQ(fs::file_size(damaged), whole.size() - 30);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder_)) ++files;
  // The four are the scripted and the missing book, the whole Book.EPUB written just above, and
  // its damaged copy.
  EXPECT_EQ(files, 4u);  // no temporaries left behind
}

// Nothing is unpacked: an entry whose name climbs out of its folder is read and weighed like any
// other.
TEST_F(ShrinkFiles, EntriesAreReadWhateverTheirNames) {
  auto book = small_book("");
  book.push_back(entry("extra/../notes.txt", "notes"));
  const auto path = write_book(book);
  auto entries = read_epub_entries(path);
  ASSERT_TRUE(entries) << entries.error();
  // The name comes back exactly as stored, without being reduced to "notes.txt", and the entry
  // keeps its place at the end.
  EXPECT_EQ(entries->back().name, "extra/../notes.txt");
  auto report = weigh_epub(path);
  ASSERT_TRUE(report) << report.error();
  EXPECT_TRUE(std::any_of(report->entries.begin(), report->entries.end(), [](const auto& e) {
    return e.path == "extra/../notes.txt" && e.plan == EpubImagePlan::leave;
  }));
}

// One that is there but will not open (here a folder) is not called a damaged EPUB.
TEST_F(ShrinkFiles, AFileThatCannotBeOpenedSaysSo) {
  fs::create_directories(folder_ / "folder.epub");
  // Both paths fail at opening, one because it is a folder and one because nothing is there. The
  // reasons differ, so only the common beginning is compared here and the full text is checked for
  // the missing file below.
  for (const auto& path : {folder_ / "folder.epub", folder_ / "gone.epub"}) {
    auto entries = read_epub_entries(path);
    ASSERT_FALSE(entries);
    EXPECT_TRUE(entries.error().starts_with("Cannot open the book file: ")) << entries.error();
  }
  EXPECT_EQ(read_epub_entries(folder_ / "gone.epub").error(),
            "Cannot open the book file: No such file or directory");
}

// An entry that will not open is the archive's own fault, told alone; one that opens but does not
// read is named.
TEST_F(ShrinkFiles, AnEntryThatWillNotOpenIsToldApartFromOneThatWillNotRead) {
  struct Case {
    FixtureEntry entry;
    std::string error;
  };
  // Bit 0 of an entry's flags marks it as encrypted in the zip format, so the first entry is
  // refused before its content is read. The second opens normally, and its wrong checksum shows
  // only when the content has been read.
  const Case cases[] = {
      {{.name = "META-INF/container.xml", .content = kContainer, .flags = 1},
       "The package entry \u201cMETA-INF/container.xml\u201d is encrypted, so Sorvel cannot read it."},
      {{.name = "META-INF/container.xml", .content = kContainer, .corrupt_crc = true},
       "Cannot read META-INF/container.xml: "},
  };
  for (const auto& c : cases) {
    // Both cases use the same path. Opening it for output empties it first, so nothing of the
    // first archive is left in the second.
    const auto path = folder_ / "damaged.epub";
    std::ofstream(path, std::ios::binary)
        << archive::testing::make_zip({{.name = "mimetype", .content = "application/epub+zip", .deflate = false},
                                       c.entry});
    auto entries = read_epub_entries(path);
    ASSERT_FALSE(entries);
    EXPECT_EQ(entries.error().substr(0, c.error.size()), c.error);
    // For the entry that will not open the whole message must match, so that nothing is put in
    // front of it or after it. For the other, the text after the name is left open.
    if (c.entry.flags) {
      EXPECT_EQ(entries.error(), c.error);
    }
  }
}

// The EPUB is an output outside any project: a folder a recovery marker holds does not stop it,
// and the temporary beside the book is gone once the smaller book has replaced it.
TEST_F(ShrinkFiles, ABookBesideARecoveryMarkerIsStillShrunk) {
  // The folder must be made before the book, because write_book does not create it.
  fs::create_directories(folder_ / "held");
  std::ofstream(folder_ / "held" / ".world-independent-copy") << "";
  auto book = small_book("<img src=\"p.png\" alt=\"\"/>");
  book[5].data = noise_png(3000, 1500, false);
  const auto path = write_book(book, "held/Book.epub");
  // The mode is set outright, so the test does not depend on the umask it runs under.
  fs::permissions(
      path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  auto result = shrink_epub(path);
  ASSERT_TRUE(result) << result.error();
  EXPECT_LT(result->now_bytes, result->was_bytes);
  EXPECT_EQ(result->now_bytes, fs::file_size(path));
  // The smaller book arrives as a new file in the old one's place, and a new file would have a
  // mode of its own. The permissions have to be carried over, or other readers could lose access
  // to the book.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder_ / "held"))
    names.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".world-independent-copy", "Book.epub"}));
}

}  // namespace
}  // namespace sorvel::exporting::shrink
