// The author's main road through `sorvel invoke`: a book with any built-in design prints to a PDF
// that qpdf passes with every font embedded and to an EPUB that epubcheck passes; a book without
// a design is refused in one sentence; a manuscript imported as the shelf imports it (a new book,
// the prepared manuscript merged into it) carries the importer's design and exports at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/export/sample_book_fixture.hpp"
#include "tests/style/small_book_fixture.hpp"

namespace sorvel::test_support {
namespace {

namespace fs = std::filesystem;

// `sorvel invoke --lines` kept running, so that commands whose state lives in the process
// (a prepared import) can be given arguments made from earlier answers.
class LinesSession {
 public:
  explicit LinesSession(const fs::path& home) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      for (int fd : {in[0], in[1], out[0], out[1], null}) ::close(fd);
      ::setenv("HOME", home.c_str(), 1);
      ::unsetenv("XDG_DATA_HOME");
      ::unsetenv("XDG_CONFIG_HOME");
      ::execl(SORVEL_PROGRAM, SORVEL_PROGRAM, "invoke", "--lines", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~LinesSession() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // The command's {"ok":...} or {"error":...} line, events passed over.
  json::Value call(const std::string& command, const json::Value& args) {
    json::Object line;
    line.insert_or_assign("command", json::Value(command));
    line.insert_or_assign("args", args);
    const std::string text = json::write_compact(json::Value(std::move(line))) + "\n";
    if (!to_ || std::fwrite(text.data(), 1, text.size(), to_) != text.size() || std::fflush(to_) != 0)
      return {};
    std::string answer;
    while (true) {
      answer.clear();
      int c;
      while ((c = std::fgetc(from_)) != EOF && c != '\n') answer += static_cast<char>(c);
      if (c == EOF && answer.empty()) return {};
      auto parsed = json::parse(answer);
      if (!parsed || !parsed->is_object()) return {};
      if (!parsed->as_object().contains("event")) return *parsed;
    }
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

json::Value object_of(std::initializer_list<std::pair<const char*, json::Value>> members) {
  json::Object o;
  for (const auto& [key, value] : members) o.insert_or_assign(key, value);
  return json::Value(std::move(o));
}

class Designs : public InvokeTest {
 protected:
  void SetUp() override {
    InvokeTest::SetUp();
    seconds_allowed_ = 180;
    fs::create_directories(root_ / "shelf");
  }
  // A new book, with its author's name as the shelf's new-book form takes it.
  json::Value create_book(const std::string& name) {
    json::Value created = ok("create_project", "{\"name\":" + json_string(name) + ",\"parentDir\":" +
                                                   json_string((root_ / "shelf").string()) + "}");
    json::Value& book = created.as_object()["book"];
    book.as_object()["metadata"].as_object().insert_or_assign("authorName", json::Value("Ann Writer"));
    save(created["path"].as_string(), book);
    return created;
  }
  void save(const std::string& path, const json::Value& book) {
    ok("save_book", "{\"path\":" + json_string(path) + ",\"book\":" + json::write_compact(book) + "}");
  }
  std::string export_args(const std::string& project, const fs::path& output, const std::string& more = "") {
    return "{\"projectPath\":" + json_string(project) + ",\"outputPath\":" + json_string(output.string()) +
           more + "}";
  }
  // qpdf's verdict and pdffonts' table: every font embedded, and the faces named.
  void expect_sound_pdf(const fs::path& pdf, const std::vector<std::string>& faces) {
    const ToolRun qpdf = run_tool("qpdf --check " + shell_quote(pdf.string()));
    EXPECT_EQ(qpdf.status, 0) << qpdf.out;
    const ToolRun fonts = run_tool("pdffonts " + shell_quote(pdf.string()));
    ASSERT_EQ(fonts.status, 0) << fonts.out;
    static const std::regex row(R"(^(\S+)\s.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)");
    std::size_t rows = 0;
    std::string names;
    std::istringstream lines(fonts.out);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, row)) continue;
      ++rows;
      names += m[1].str() + " ";
      EXPECT_EQ(m[2].str(), "yes") << "not embedded: " << line;
    }
    EXPECT_GT(rows, 0u) << fonts.out;
    for (const std::string& face : faces)
      EXPECT_NE(names.find(face), std::string::npos) << face << " in " << names;
  }
  void expect_sound_epub(const ToolRun& check) {
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;
  }
  void expect_sound_epub(const fs::path& epub) { expect_sound_epub(epubcheck(epub)); }
};

// pdftotext's words of the whole file, lower case, hyphenated words joined, one space between words.
std::string pdf_words(const fs::path& pdf) {
  const std::string text = run_tool("pdftotext " + shell_quote(pdf.string()) + " -").out;
  std::string words;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return words;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The PostScript names the faces of a family carry in pdffonts' table.
std::string face_name(const std::string& family) {
  std::string name;
  for (char c : family)
    if (c != ' ') name += c;
  return name;
}

TEST_F(Designs, EveryBuiltInDesignPrintsAndReadsAsAnEbook) {
  auto designs = json::parse(slurp(SORVEL_SOURCE_DIR "/resources/designs/designs.json"));
  ASSERT_TRUE(designs);
  std::vector<std::string> keys;
  std::vector<fs::path> epubs;
  for (const json::Value& design : designs->as_array()) {
    const std::string key = design["key"].as_string();
    SCOPED_TRACE(key);
    auto created = create_book(key);
    const std::string project = created["path"].as_string();
    save(project, small_book_with_design(created["book"], design["profile"]));

    const fs::path pdf = root_ / (key + ".pdf");
    ok("export_pdf", export_args(project, pdf));
    const json::Value& typography = design["profile"]["typography"];
    expect_sound_pdf(pdf, {face_name(typography["bodyFontFamily"].as_string()),
                           face_name(typography["headingFontFamily"].as_string())});
    // Every chapter's opening words, whatever the opening's capitals and initial do to them.
    EXPECT_EQ(occurrences(pdf_words(pdf), "opens with the morning tide"), 4u);

    const fs::path epub = root_ / "exports" / (key + ".epub");
    fs::create_directories(epub.parent_path());
    auto written = ok("export_epub", export_args(project, epub, ",\"targets\":[\"generic\"]"));
    ASSERT_EQ(written.as_array().size(), 1u);
    keys.push_back(key);
    epubs.push_back(written[0].as_string());
  }
  // Every design's EPUB judged by one run of epubcheck.
  const std::vector<ToolRun> checks = epubcheck_each(epubs);
  for (std::size_t i = 0; i < epubs.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    expect_sound_epub(checks[i]);
  }
}

TEST_F(Designs, ABookWithoutADesignIsRefusedInOneSentence) {
  auto created = create_book("Plain");
  const std::string project = created["path"].as_string();
  json::Value book = created["book"];
  book.as_object().insert_or_assign("sections", *json::parse(small_book_sections(2)));
  save(project, book);
  const std::string sentence = "No style profiles defined in this book";
  EXPECT_EQ(refused("export_pdf", export_args(project, root_ / "plain.pdf")), sentence);
  EXPECT_EQ(refused("export_epub", export_args(project, root_ / "plain.epub")), sentence);
  EXPECT_FALSE(fs::exists(root_ / "plain.pdf"));
}

// As the shelf's "Import a manuscript…" does it: a new book, the manuscript prepared into it,
// its sections and pictures merged into the new book, which has no design of its own and so
// takes the one the manuscript was read with (the screen's merge; the commit writes the book as
// sent).
TEST_F(Designs, AManuscriptImportedIntoANewBookExportsAtOnce) {
  std::string markdown;
  for (int chapter = 1; chapter <= 5; ++chapter)
    markdown += "# Chapter " + std::to_string(chapter) + "\n\nChapter " + std::to_string(chapter) +
                " begins where the river bends.\n\nThe mill stood empty all that summer.\n\n";
  spit(root_ / "novel.md", markdown);
  const fs::path docx = root_ / "novel.docx";
  const ToolRun pandoc =
      run_tool("pandoc -o " + shell_quote(docx.string()) + " " + shell_quote((root_ / "novel.md").string()));
  ASSERT_EQ(pandoc.status, 0) << pandoc.out;

  auto created = create_book("novel");
  const std::string project = created["path"].as_string();
  LinesSession session(root_ / "home");
  json::Value prepared =
      session.call("prepare_manuscript_import", object_of({{"sourcePath", json::Value(docx.string())},
                                                           {"projectPath", json::Value(project)},
                                                           {"format", json::Value("docx")},
                                                           {"verifySource", json::Value(true)}}));
  ASSERT_TRUE(prepared.as_object().contains("ok")) << json::write_compact(prepared);
  const json::Value& found = prepared["ok"]["book"];
  json::Value merged = created["book"];
  merged.as_object().insert_or_assign("sections", found["sections"]);
  merged.as_object().insert_or_assign("assets", found["assets"]);
  ASSERT_TRUE(merged["styleProfiles"].as_array().empty());
  merged.as_object().insert_or_assign("styleProfiles", found["styleProfiles"]);
  merged.as_object().insert_or_assign("activeStyleProfileId", found["activeStyleProfileId"]);
  json::Array ids;
  ids.push_back(prepared["ok"]["preparationId"]);
  json::Value committed =
      session.call("commit_manuscript_import", object_of({{"projectPath", json::Value(project)},
                                                          {"preparationIds", json::Value(std::move(ids))},
                                                          {"book", merged}}));
  ASSERT_TRUE(committed.as_object().contains("ok")) << json::write_compact(committed);
  const json::Value& book = committed["ok"];
  ASSERT_EQ(book["styleProfiles"].as_array().size(), 1u);
  EXPECT_EQ(book["styleProfiles"][0]["name"].as_string(), "Classic Fiction");
  EXPECT_EQ(book["styleProfiles"][0]["builtInKey"].as_string(), "classic-fiction");
  EXPECT_EQ(book["activeStyleProfileId"], book["styleProfiles"][0]["id"]);

  // The saved book opens with it, and both exports take it.
  EXPECT_EQ(ok("open_project", "{\"path\":" + json_string(project) + "}")["book"]["styleProfiles"],
            book["styleProfiles"]);
  const fs::path pdf = root_ / "novel.pdf";
  ok("export_pdf", export_args(project, pdf));
  expect_sound_pdf(pdf, {"Gelasio"});
  const std::string words = pdf_words(pdf);
  for (int chapter = 1; chapter <= 5; ++chapter)
    EXPECT_NE(words.find(std::to_string(chapter) + " begins where the river bends"), std::string::npos)
        << chapter;
  fs::create_directories(root_ / "exports");
  auto written =
      ok("export_epub", export_args(project, root_ / "exports/novel.epub", ",\"targets\":[\"generic\"]"));
  ASSERT_EQ(written.as_array().size(), 1u);
  expect_sound_epub(written[0].as_string());
}

// A book that holds a design keeps it through an import.
TEST_F(Designs, AnImportKeepsTheDesignTheBookHas) {
  spit(root_ / "more.md", "# Chapter 1\n\nMore words.\n");
  ASSERT_EQ(run_tool("pandoc -o " + shell_quote((root_ / "more.docx").string()) + " " +
                     shell_quote((root_ / "more.md").string()))
                .status,
            0);
  auto created = create_book("kept");
  const std::string project = created["path"].as_string();
  auto designs = json::parse(slurp(SORVEL_SOURCE_DIR "/resources/designs/designs.json"));
  ASSERT_TRUE(designs);
  json::Value designed = small_book_with_design(created["book"], (*designs)[3]["profile"]);
  save(project, designed);
  LinesSession session(root_ / "home");
  json::Value prepared = session.call("prepare_manuscript_import",
                                      object_of({{"sourcePath", json::Value((root_ / "more.docx").string())},
                                                 {"projectPath", json::Value(project)},
                                                 {"format", json::Value("docx")}}));
  ASSERT_TRUE(prepared.as_object().contains("ok")) << json::write_compact(prepared);
  json::Array ids;
  ids.push_back(prepared["ok"]["preparationId"]);
  json::Value committed =
      session.call("commit_manuscript_import", object_of({{"projectPath", json::Value(project)},
                                                          {"preparationIds", json::Value(std::move(ids))},
                                                          {"book", designed}}));
  ASSERT_TRUE(committed.as_object().contains("ok")) << json::write_compact(committed);
  ASSERT_EQ(committed["ok"]["styleProfiles"].as_array().size(), 1u);
  EXPECT_EQ(committed["ok"]["styleProfiles"][0]["builtInKey"].as_string(), "poetry");
  EXPECT_EQ(committed["ok"]["activeStyleProfileId"].as_string(), "poetry");
}

}  // namespace
}  // namespace sorvel::test_support
