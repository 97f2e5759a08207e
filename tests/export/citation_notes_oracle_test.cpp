// A book's own footnotes beside the notes its citations make under a notes style, as the HTML,
// EPUB, DOCX, print and plain exports write them, judged by Python's html.parser, pandoc's reading
// of the DOCX and pdftotext: every call reaches a note of its own, and no two notes show one number.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/style/export_settings.hpp"
#include "src/domain/apparatus/apparatus_render.hpp"
#include "src/domain/style/built_in_designs.hpp"
#include "src/export/docx/docx_package.hpp"
#include "src/export/epub/epub_package.hpp"
#include "src/export/html/html_document.hpp"
#include "src/export/manuscript/manuscripts.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "src/persistence/apparatus/apparatus_store.hpp"
#include "tests/persistence/temp_folder.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/files.hpp"
#include "tests/support/one_chapter_book.hpp"
#include "tests/support/tool_run.hpp"

namespace sorvel::exporting {
namespace {

// Each note call (its link and the number it shows), each note (its id and the number of its back
// link) and each id, one a line.
constexpr const char* kNoteReader = R"(import html.parser, sys
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.link = None; self.text = ''
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if 'id' in a: print('id', a['id'])
        if tag == 'aside' and a.get('class') in ('footnote', 'endnote'): self.note = a.get('id')
        if tag == 'a' and a.get('class') == 'noteref': self.link = ('call', a['href'][1:]); self.text = ''
        if tag == 'a' and a.get('role') == 'doc-backlink': self.link = ('note', self.note); self.text = ''
    def handle_data(self, data):
        if self.link: self.text += data
    def handle_endtag(self, tag):
        if tag == 'a' and self.link: print(self.link[0], self.link[1], self.text.strip()); self.link = None
P().feed(open(sys.argv[1], encoding='utf-8').read())
)";

// For each page of an EPUB that calls notes: the numbers its calls show, then "|" and the
// numbers its notes show, in order.
constexpr const char* kEpubNoteReader = R"(import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for name in z.namelist():
    if not name.endswith('.xhtml'): continue
    page = z.read(name).decode('utf-8')
    calls = re.findall(r'role="doc-noteref"[^>]*><sup>([^<]*)</sup></a>', page)
    notes = re.findall(r'class="footnote"><p><sup>([^<]*)</sup>', page)
    if calls or notes: print(' '.join(calls) + '|' + ' '.join(notes))
)";

struct ReadNotes {
  std::vector<std::pair<std::string, std::string>> calls;  // note id, number shown
  std::map<std::string, std::string> notes;                // note id, number shown
  std::vector<std::string> repeated_ids;
};

class CitationNotes : public persistence::testing::TempFolderTest {
 protected:
  // "Own note here.1" and then a citation of the first source at each of `cited`.
  // `shape` changes the stored book before the citations are rendered.
  model::Book book(const std::vector<std::string>& cited, std::optional<std::string> numbering,
                   const std::function<void(model::Book&)>& shape = {}) {
    model::Paragraph p;
    p.id = "p1";
    auto text = [](std::string words) {
      model::TextRun r;
      r.text = std::move(words);
      return r;
    };
    model::TextRun own = text("1");
    own.footnote_ref = "own1";
    p.runs = {text("Own note here."), own};
    for (const std::string& citation : cited) {
      p.runs.push_back(text(" Cited."));
      model::TextRun call = text("*");
      call.citation_ref = citation;
      p.runs.push_back(call);
    }
    auto stored = test_support::one_chapter_book({p, model::FootnoteNode{"own1", "1", {text("Own one.")}}});
    stored.metadata.language = "en";
    stored.export_settings.print = model::default_print_export_settings();
    auto design = domain::find_built_in_design("non-fiction");
    EXPECT_TRUE(design) << design.error();
    model::StyleProfile profile = design ? design->profile : model::StyleProfile{};
    profile.id = "style";
    profile.page_settings = stored.export_settings.print.page_settings;
    profile.note_numbering = std::move(numbering);
    stored.style_profiles = {profile};
    stored.active_style_profile_id = "style";

    if (shape) shape(stored);

    model::ApparatusFile apparatus;
    apparatus.style = model::CitationStyle::ChicagoNote;
    for (const char* id : {"s1", "s2"}) {
      model::Source source;
      source.id = id;
      source.title = std::string("Tolls of the Sound ") + id;
      source.publisher = "Harbour Press";
      source.issued_year = 2001;
      source.authors.push_back({std::string("Brandt"), std::string("Johannes"), std::nullopt});
      apparatus.sources.push_back(source);
    }
    apparatus.citations = {{"cit-1", "s1", "103", {}, {}, {}, false},
                           {"cit-2", "s2", "9", {}, {}, {}, false}};
    // What the exports receive: the citations rendered into notes.
    auto rendered = domain::apparatus::append_apparatus_back_matter(stored, apparatus, std::nullopt);
    EXPECT_TRUE(rendered);
    return rendered ? *rendered : stored;
  }

  ReadNotes read_html(const model::Book& book) {
    auto html = write_html_document(book, std::nullopt);
    EXPECT_TRUE(html) << html.error();
    const auto page = root() / "book.html", script = root() / "notes.py";
    std::ofstream(page, std::ios::binary) << (html ? *html : "");
    std::ofstream(script) << kNoteReader;
    std::istringstream lines(test_support::run_python_script(script.string(), page.string()));
    ReadNotes read;
    std::set<std::string> ids;
    for (std::string kind, id, number; lines >> kind >> id;) {
      if (kind == "id") {
        if (!ids.insert(id).second) read.repeated_ids.push_back(id);
        continue;
      }
      lines >> number;
      if (kind == "call") read.calls.emplace_back(id, number);
      if (kind == "note") read.notes.emplace(id, number);
    }
    return read;
  }
};

// Every call reaches a note that shows its number, and the calls read 1, 2, 3 ... in order.
void expect_one_number_per_note(const ReadNotes& read, std::size_t calls, const std::string& what) {
  EXPECT_TRUE(read.repeated_ids.empty()) << what << ": repeated id " << read.repeated_ids.front();
  ASSERT_EQ(read.calls.size(), calls) << what;
  EXPECT_EQ(read.notes.size(), calls) << what << ": a note for every call";
  for (std::size_t i = 0; i < read.calls.size(); ++i) {
    const auto& [note, number] = read.calls[i];
    EXPECT_EQ(number, std::to_string(i + 1)) << what << ": call " << i + 1;
    const auto found = read.notes.find(note);
    ASSERT_NE(found, read.notes.end()) << what << ": call " << number << " leads nowhere";
    EXPECT_EQ(found->second, number) << what << ": call " << number << " leads to note " << found->second;
  }
}

TEST_F(CitationNotes, InHtmlTheBooksOwnNoteAndACitationNoteNeverShowOneNumber) {
  for (const char* numbering : {"", "continuous", "per_chapter"}) {
    const auto read = read_html(
        book({"cit-1", "cit-2"}, *numbering ? std::optional<std::string>(numbering) : std::nullopt));
    expect_one_number_per_note(read, 3, std::string("numbering \"") + numbering + "\"");
  }
}

// The plain-text manuscripts number as the other exports do: their stored markers made the book's
// own note and the first citation note both "1".
TEST_F(CitationNotes, InTextMarkdownAndRtfTheBooksOwnNoteAndACitationNoteNeverShowOneNumber) {
  const model::Book cited = book({"cit-1", "cit-2"}, std::nullopt);
  const std::pair<const char*, std::string> outputs[] = {{"TXT", text_manuscript(cited)},
                                                         {"Markdown", markdown_manuscript(cited)},
                                                         {"RTF", rtf_manuscript(cited)}};
  for (const auto& [format, out] : outputs) {
    EXPECT_NE(out.find("Own note here.1 Cited.2 Cited.3"), std::string::npos) << format << ":\n" << out;
    EXPECT_EQ(out.find("Cited.1"), std::string::npos) << format << ":\n" << out;
  }
}

// Without a citation note nothing is renumbered there, whatever numbering the design chooses: the
// author's own marker stands, as these documents keep it.
TEST_F(CitationNotes, WithoutCitationNotesHtmlAndThePlainManuscriptsKeepTheAuthorsMarkers) {
  model::Book own = book({}, "continuous");
  auto& chapter = std::get<model::Chapter>(own.sections.front());
  for (model::ContentNode& node : chapter.nodes) {
    if (auto* p = std::get_if<model::Paragraph>(&node))
      for (model::TextRun& run : p->runs)
        if (run.footnote_ref) run.text = "7";
    if (auto* note = std::get_if<model::FootnoteNode>(&node)) note->marker = "7";
  }
  const auto read = read_html(own);
  ASSERT_EQ(read.calls.size(), 1u);
  EXPECT_EQ(read.calls.front().second, "7");
  for (const std::string& out : {text_manuscript(own), markdown_manuscript(own), rtf_manuscript(own)})
    EXPECT_NE(out.find("Own note here.7"), std::string::npos) << out;
}

// One source cited in three places makes three notes, each under an id of its own: a shared one
// left the later notes unreachable in the HTML, made the DOCX export refuse the book and printed
// calls whose notes were missing or another's.
TEST_F(CitationNotes, ASourceCitedThriceGivesThreeNotesEveryExportWrites) {
  const model::Book cited = book({"cit-1", "cit-1", "cit-2", "cit-1"}, std::nullopt);
  expect_one_number_per_note(read_html(cited), 5, "HTML");

  std::filesystem::create_directories(root() / "project");
  auto printed = print::run_pdf_export({cited, root() / "project"});
  ASSERT_TRUE(printed) << printed.error();
  const auto pdf = root() / "book.pdf";
  std::ofstream(pdf, std::ios::binary) << printed->bytes;
  std::string text = test_support::run("pdftotext -raw " + test_support::shell_quote(pdf.string()) + " -");
  for (const char* line :
       {"Own note here.1 Cited.2 Cited.3 Cited.4 Cited.5", "[1] Own one.", "[2] Johannes Brandt",
        "[3] Johannes Brandt", "[4] Johannes Brandt", "[5] Johannes Brandt"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;

  if (test_support::run_tool("command -v pandoc").status != 0) GTEST_SKIP() << "pandoc is not installed";
  auto bytes = build_docx_package(cited, std::nullopt, std::nullopt);
  ASSERT_TRUE(bytes) << bytes.error();
  const auto docx = root() / "book.docx";
  std::ofstream(docx, std::ios::binary) << std::string(bytes->begin(), bytes->end());
  const auto plain = test_support::run_tool("pandoc -f docx -t plain --wrap=none " +
                                            test_support::shell_quote(docx.string()));
  ASSERT_EQ(plain.status, 0) << plain.out;
  // pandoc numbers the footnotes it reads [1] ... [5] and lists them after the text.
  EXPECT_NE(plain.out.find("Own note here.[1] Cited.[2] Cited.[3] Cited.[4] Cited.[5]"), std::string::npos)
      << plain.out;
  for (const char* note : {"[1] Own one.", "[2] Johannes Brandt", "[3] Johannes Brandt",
                           "[4] Johannes Brandt", "[5] Johannes Brandt"})
    EXPECT_NE(plain.out.find(note), std::string::npos) << note << " in\n" << plain.out;
}

// The citation pass makes notes inside a volume as elsewhere, so the numbering goes there too:
// left alone, a volume's chapters read "Own note here.1 Cited.1" with [1] twice at the foot, in
// every export. A per-chapter count restarts at each chapter of the volume.
TEST_F(CitationNotes, InAVolumeTheBooksOwnNoteAndACitationNoteNeverShowOneNumber) {
  const auto in_a_volume = [](model::Book& stored) {
    auto text = [](std::string words) {
      model::TextRun r;
      r.text = std::move(words);
      return r;
    };
    model::TextRun own = text("2"), call = text("*");
    own.footnote_ref = "own2";
    call.citation_ref = "cit-2";
    model::Paragraph p;
    p.id = "p2";
    p.runs = {text("Second own."), own, text(" Cited."), call};
    model::Chapter second;
    second.id = "c2";
    second.title = "Two";
    second.nodes = {p, model::FootnoteNode{"own2", "2", {text("Own two.")}}};
    model::Volume volume;
    volume.id = "v1";
    volume.title = "Vol One";
    volume.sections = {stored.sections.front(), second};
    stored.sections = {volume};
  };
  const struct {
    const char* numbering;
    const char* first;   // chapter one, as printed
    const char* second;  // chapter two
    const char* own_two;
    std::vector<std::string> epub;  // per page: the calls | the notes
    std::size_t ones;               // "[1] " at the foot of the printed pages
  } cases[] = {
      {"",
       "Own note here.1 Cited.2 Cited.3",
       "Second own.4 Cited.5",
       "[4] Own two.",
       {"1 2 3|1 2 3", "4 5|4 5"},
       1},
      {"continuous",
       "Own note here.1 Cited.2 Cited.3",
       "Second own.4 Cited.5",
       "[4] Own two.",
       {"1 2 3|1 2 3", "4 5|4 5"},
       1},
      {"per_chapter",
       "Own note here.1 Cited.2 Cited.3",
       "Second own.1 Cited.2",
       "[1] Own two.",
       {"1 2 3|1 2 3", "1 2|1 2"},
       2},
  };
  for (const auto& c : cases) {
    const std::string what = std::string("numbering \"") + c.numbering + "\"";
    const model::Book cited =
        book({"cit-1", "cit-1"}, *c.numbering ? std::optional<std::string>(c.numbering) : std::nullopt,
             in_a_volume);

    const ReadNotes html = read_html(cited);
    EXPECT_TRUE(html.repeated_ids.empty()) << what;
    ASSERT_EQ(html.calls.size(), 5u) << what;
    std::vector<std::string> shown;
    for (const auto& [note, number] : html.calls) {
      shown.push_back(number);
      EXPECT_EQ(html.notes.count(note) ? html.notes.at(note) : "none", number)
          << what << ": HTML call " << note;
    }
    const std::string tail = *c.numbering == 'p' ? "1 2" : "4 5";
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "2", "3", tail.substr(0, 1), tail.substr(2)})) << what;

    for (const auto& [format, out] : {std::pair<const char*, std::string>{"TXT", text_manuscript(cited)},
                                      {"Markdown", markdown_manuscript(cited)},
                                      {"RTF", rtf_manuscript(cited)}}) {
      EXPECT_NE(out.find(c.first), std::string::npos) << what << " " << format << ":\n" << out;
      EXPECT_NE(out.find(c.second), std::string::npos) << what << " " << format << ":\n" << out;
    }

    EpubPackageRequest request;
    request.book = &cited;
    request.project = root() / "project";
    auto epub = build_epub_package(request);
    ASSERT_TRUE(epub) << epub.error();
    const auto epub_file = root() / "book.epub", epub_script = root() / "epub_notes.py";
    std::ofstream(epub_file, std::ios::binary) << *epub;
    std::ofstream(epub_script) << kEpubNoteReader;
    std::istringstream pages(test_support::run_python_script(epub_script.string(), epub_file.string()));
    std::vector<std::string> read;
    for (std::string line; std::getline(pages, line);) read.push_back(line);
    EXPECT_EQ(read, c.epub) << what << ": EPUB";

    std::filesystem::create_directories(root() / "project");
    auto printed = print::run_pdf_export({cited, root() / "project"});
    ASSERT_TRUE(printed) << printed.error();
    const auto pdf = root() / "book.pdf";
    std::ofstream(pdf, std::ios::binary) << printed->bytes;
    const std::string words =
        test_support::run("pdftotext -raw " + test_support::shell_quote(pdf.string()) + " -");
    for (const char* line : {c.first, c.second, "[1] Own one.", c.own_two})
      EXPECT_NE(words.find(line), std::string::npos) << what << ": " << line << " in\n" << words;
    std::size_t ones = 0;
    for (auto at = words.find("[1] "); at != std::string::npos; at = words.find("[1] ", at + 1)) ++ones;
    EXPECT_EQ(ones, c.ones) << what << ":\n" << words;

    if (test_support::run_tool("command -v pandoc").status != 0) continue;
    auto bytes = build_docx_package(cited, std::nullopt, std::nullopt);
    ASSERT_TRUE(bytes) << bytes.error();
    const auto docx = root() / "book.docx";
    std::ofstream(docx, std::ios::binary) << std::string(bytes->begin(), bytes->end());
    const auto plain = test_support::run_tool("pandoc -f docx -t plain --wrap=none " +
                                              test_support::shell_quote(docx.string()));
    ASSERT_EQ(plain.status, 0) << plain.out;
    // Word numbers the notes itself; each call is one note, and no number is left in the text.
    for (const char* line : {"Own note here.[1] Cited.[2] Cited.[3]", "Second own.[4] Cited.[5]"})
      EXPECT_NE(plain.out.find(line), std::string::npos) << what << ": " << line << " in\n" << plain.out;
  }
}

// The same book without citations keeps its volume's markers in every export, whatever numbering
// the design chooses: there, as before, the numbering leaves volumes alone.
TEST_F(CitationNotes, WithoutCitationNotesAVolumesNotesKeepTheirMarkers) {
  const auto in_a_volume = [](model::Book& stored) {
    model::Chapter second = std::get<model::Chapter>(stored.sections.front());
    second.id = "c2";
    for (model::ContentNode& node : second.nodes) {
      if (auto* p = std::get_if<model::Paragraph>(&node))
        for (model::TextRun& run : p->runs)
          if (run.footnote_ref) {
            run.footnote_ref = "own7";
            run.text = "7";
          }
      if (auto* note = std::get_if<model::FootnoteNode>(&node)) *note = {"own7", "7", note->content};
    }
    model::Volume volume;
    volume.id = "v1";
    volume.title = "Vol One";
    volume.sections = {stored.sections.front(), second};
    stored.sections = {volume};
  };
  for (const char* numbering : {"", "continuous", "per_chapter"}) {
    const model::Book own =
        book({}, *numbering ? std::optional<std::string>(numbering) : std::nullopt, in_a_volume);
    for (const std::string& out : {text_manuscript(own), markdown_manuscript(own), rtf_manuscript(own)})
      EXPECT_NE(out.find("Own note here.7"), std::string::npos) << numbering << ":\n" << out;
    const ReadNotes html = read_html(own);
    ASSERT_EQ(html.calls.size(), 2u) << numbering;
    EXPECT_EQ(html.calls[1].second, "7") << numbering;

    std::filesystem::create_directories(root() / "project");
    auto printed = print::run_pdf_export({own, root() / "project"});
    ASSERT_TRUE(printed) << printed.error();
    const auto pdf = root() / "book.pdf";
    std::ofstream(pdf, std::ios::binary) << printed->bytes;
    const std::string words =
        test_support::run("pdftotext -raw " + test_support::shell_quote(pdf.string()) + " -");
    for (const char* line : {"Own note here.7", "[7] Own one."})
      EXPECT_NE(words.find(line), std::string::npos) << numbering << ": " << line << " in\n" << words;
  }
}

// The book the room's numbering is tested on (tests/frontend/room.test.mjs), printed from its
// sections and its apparatus under each scheme: every note shows at its page's foot the number the
// fixture names, a note marked by a sign and the notes of its citations among the book's own,
// and the table between the calls calls none.
TEST_F(CitationNotes, UnderEachSchemePrintGivesTheRoomsFixtureTheNumbersItNames) {
  const auto fixture = json::read_strict_json(test_support::slurp(
      std::filesystem::path(SORVEL_SOURCE_DIR) / "tests/fixtures/notes/scheme_numbers.json"));
  ASSERT_TRUE(fixture) << fixture.error();
  const json::Object& parts = fixture->as_object();
  auto sections = json::read_value<std::vector<model::Section>>(*parts.find("sections"));
  ASSERT_TRUE(sections) << sections.error();
  const auto project = root() / "project";
  std::filesystem::create_directories(project);
  std::ofstream(project / persistence::kApparatusFile, std::ios::binary)
      << json::write_pretty(*parts.find("apparatus"));
  const auto apparatus = persistence::peek_apparatus_file(project);
  ASSERT_TRUE(apparatus) << apparatus.error();
  ASSERT_EQ(apparatus->citations.size(), 2u);
  const json::Object& foot = parts.find("foot")->as_object();

  for (const auto& [scheme, printed] : parts.find("printed")->as_object()) {
    model::Book stored;
    stored.sections = *sections;
    stored.metadata.language = "en";
    stored.export_settings.print = model::default_print_export_settings();
    auto design = domain::find_built_in_design("non-fiction");
    ASSERT_TRUE(design) << design.error();
    model::StyleProfile profile = design->profile;
    profile.id = "style";
    profile.page_settings = stored.export_settings.print.page_settings;
    profile.note_numbering = scheme;
    stored.style_profiles = {profile};
    stored.active_style_profile_id = "style";

    auto pdf_export = print::run_pdf_export({stored, project});
    ASSERT_TRUE(pdf_export) << pdf_export.error();
    const auto pdf = root() / "book.pdf";
    std::ofstream(pdf, std::ios::binary) << pdf_export->bytes;
    const std::string text =
        test_support::run("pdftotext -raw " + test_support::shell_quote(pdf.string()) + " -");
    ASSERT_EQ(printed.as_object().size(), foot.size()) << scheme;
    for (const auto& [id, number] : printed.as_object()) {
      const std::string line = "[" + std::to_string(number.as_uint()) + "] " + foot.find(id)->as_string();
      EXPECT_NE(text.find(line), std::string::npos) << scheme << ": " << line << " in\n" << text;
    }
  }
}

}  // namespace
}  // namespace sorvel::exporting
