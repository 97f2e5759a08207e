// The print inspection commands through `sorvel invoke`: a PDF made by Ghostscript, a damaged
// one, a folder, and the arguments the command frame refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "tests/projects/invoke_fixture.hpp"

namespace sorvel::test_support {
namespace {

namespace fs = std::filesystem;

// Drives the print commands by name with JSON arguments and checks the exit status, the printed
// JSON and the error text. The tests work under the fixture's root folder: some feed PDFs built on
// the spot, others create the sample book and find its project folder first. For the sample book,
// the page count from the metrics command is the yardstick that the other commands must match.
// PDFs that come back as base64 are decoded to disk and handed to outside tools. Refusals must
// give status 1 or a set sentence, and where an output path was named, several checks make sure
// that no file appeared.
class PrintInvoke : public InvokeTest {};

TEST_F(PrintInvoke, PdfFileSummaryCountsPagesAndSpine) {
  const std::string pdf = (root_ / "outside.pdf").string();
  std::string pages;
  // An odd count tells the two results apart: the page count stays 201, while the spine is
  // reckoned on 202, since a leaf has two sides.
  for (int i = 0; i < 201; ++i) pages += "showpage ";
  ASSERT_EQ(std::system(("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o " + shell_quote(pdf) + " -c '" +
                         pages + "' >/dev/null 2>&1")
                            .c_str()),
            0);
  auto kdp = invoke("pdf_file_summary",
                    "{\"path\":" + json_string(pdf) + ",\"paper\":\"white\",\"channel\":\"kdp\"}");
  ASSERT_EQ(kdp.status, 0) << kdp.err;
  auto summary = kdp.value();
  // Compares the raw text, which also fixes the order of the keys and that the count prints as 201
  // and not 201.0.
  EXPECT_EQ(kdp.out.rfind("{\"pageCount\":201,\"spineIn\":", 0), 0u) << kdp.out;
  ASSERT_NE(summary.find("spineIn"), nullptr);
  EXPECT_NEAR(summary.find("spineIn")->as_double(), 0.454904, 1e-12);  // 202 x 0.002252
  // This paper and channel give no spine figure but are no error: the command succeeds, still
  // counts the pages and reports a spine of 0.0.
  auto ingram = invoke("pdf_file_summary", "{\"path\":" + json_string(pdf) +
                                               ",\"paper\":\"groundwood\",\"channel\":\"ingramspark\"}");
  ASSERT_EQ(ingram.status, 0) << ingram.err;
  EXPECT_EQ(ingram.out, "{\"pageCount\":201,\"spineIn\":0.0}");

  // Forty bytes are far too few to hold the tree of a 201-page file, so nothing can be rebuilt
  // from them.
  spit(root_ / "damaged.pdf", slurp(pdf).substr(0, 40));
  auto damaged = invoke("pdf_file_summary", "{\"path\":" + json_string((root_ / "damaged.pdf").string()) +
                                                ",\"paper\":\"white\",\"channel\":\"kdp\"}");
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.err.rfind("The PDF could not be read: ", 0), 0u) << damaged.err;

  // A folder exists but cannot be read as a file; the test asks for some message without fixing
  // its words.
  auto folder = invoke("pdf_file_summary", "{\"path\":" + json_string(root_.string()) +
                                               ",\"paper\":\"white\",\"channel\":\"kdp\"}");
  EXPECT_EQ(folder.status, 1);
  EXPECT_FALSE(folder.err.empty());

  // The PDF is the good one, so the unknown paper is the only thing to refuse, and the message
  // must name that argument.
  auto bad_paper = invoke("pdf_file_summary",
                          "{\"path\":" + json_string(pdf) + ",\"paper\":\"vellum\",\"channel\":\"kdp\"}");
  EXPECT_EQ(bad_paper.status, 1);
  EXPECT_NE(bad_paper.err.find("paper"), std::string::npos) << bad_paper.err;
}

// A PDF is read whole at any size: one page whose content stream holds 300 MB of zero bytes
// (a hole in the file, so it takes no disk).
TEST_F(PrintInvoke, PdfFileSummaryReadsALargePdfWhole) {
  const fs::path pdf = root_ / "large.pdf";
  const std::uint64_t stream = 300ull << 20;
  const std::string head = "%PDF-1.4\n";
  // Objects 1 to 3, in order: the loop numbers them by index plus one. The page points to object
  // 4, the big stream, which is written separately below.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 432 648] /Contents 4 0 R >>"};
  std::string text = head;
  std::vector<std::uint64_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended, because the cross-reference table needs
    // the byte where it starts. Object 1 starts at 9, the length of the header line.
    offsets.push_back(text.size());
    text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  offsets.push_back(text.size());
  // The declared length must equal the hole left later, or endstream would not lie where a reader
  // looks for it.
  text += "4 0 obj\n<< /Length " + std::to_string(stream) + " >>\nstream\n";
  std::string tail = "\nendstream\nendobj\n";
  // Worked out while the tail holds only the end of the stream object, so the sum is the byte
  // where the word xref will begin. Adding the table to the tail first would make it too large.
  const std::uint64_t xref = text.size() + stream + tail.size();
  // Five entries: the free entry 0 that heads the table, then the four objects.
  tail += "xref\n0 5\n0000000000 65535 f \n";
  for (std::uint64_t at : offsets) {
    char line[24];
    // The format wants entries of exactly 20 bytes: ten digits, a space, five digits, a space, n,
    // a space and a newline. Object 1 gives "0000000009 00000 n ". The 24-byte buffer has room for
    // that and the ending zero.
    std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(at));
    tail += line;
  }
  tail += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  {
    // The enclosing block closes the stream, so that the whole file is on disk before the command
    // reads it.
    std::ofstream out(pdf, std::ios::binary);
    out << text;
    // Seeking past the end and writing there leaves a gap that reads back as zeros, which becomes
    // the content of the stream.
    out.seekp(static_cast<std::streamoff>(text.size() + stream));
    out << tail;
  }
  auto summary = invoke("pdf_file_summary", "{\"path\":" + json_string(pdf.string()) +
                                                ",\"paper\":\"white\",\"channel\":\"kdp\"}");
  // Removed ahead of the assertions, since a failed ASSERT leaves the test at once.
  fs::remove(pdf);
  ASSERT_EQ(summary.status, 0) << summary.err;
  // One page is rounded up to two sides: 2 x 0.002252 = 0.004504.
  EXPECT_EQ(summary.out, "{\"pageCount\":1,\"spineIn\":0.004504}");
}

// Only the folder's name is looked for in the message; the rest of the wording is left open.
TEST_F(PrintInvoke, PrintSpecRefusesAMissingFolder) {
  auto missing = invoke("print_spec", "{\"projectPath\":" + json_string((root_ / "none.bookproj").string()) +
                                          ",\"paper\":\"white\",\"channel\":\"kdp\"}");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.bookproj"), std::string::npos) << missing.err;
}

// A file where the book folder should be passes the presence check; the answer is the project
// loader's own error, the same one a manuscript export gives.
TEST_F(PrintInvoke, AFileInPlaceOfTheFolderGetsTheLoadersError) {
  const std::string file = (root_ / "afile").string();
  spit(root_ / "afile", "not a book");
  // The manuscript export supplies the reference error that every command below is compared with.
  auto rtf = invoke("export_rtf", "{\"projectPath\":" + json_string(file) + ",\"outputPath\":" +
                                      json_string((root_ / "out.rtf").string()) + "}");
  ASSERT_EQ(rtf.status, 1);
  // The reference must come from the loader. Were it the presence check's sentence, equal errors
  // below would show only that the commands stop at that check.
  ASSERT_EQ(rtf.err.rfind("Project folder not found", 0), std::string::npos) << rtf.err;
  // An open JSON object: each call appends its own arguments and the closing brace. The other
  // tests build their arguments the same way.
  const std::string at = "{\"projectPath\":" + json_string(file);
  const std::pair<const char*, std::string> calls[] = {
      {"print_spec", at + ",\"paper\":\"white\",\"channel\":\"kdp\"}"},
      {"pdf_page_metrics", at + "}"},
      {"pdf_folio_map", at + "}"},
      {"apply_gutter_fix", at + "}"},
      {"cover_wrap_checklist", at + "}"},
      {"preflight_cover_wrap", at + "}"},
      {"print_risk_report", at + ",\"channel\":\"kdp\",\"source\":\"guide\",\"verified\":false}"},
      {"export_cover_wrap", at + ",\"outputPath\":" + json_string((root_ / "wrap.pdf").string()) + "}"},
  };
  for (const auto& [command, args] : calls) {
    auto answer = invoke(command, args);
    EXPECT_EQ(answer.status, 1) << command;
    EXPECT_EQ(answer.err, rtf.err) << command;
  }
  // The last call named an output path, and a failed export must not leave a file there.
  EXPECT_FALSE(std::filesystem::exists(root_ / "wrap.pdf"));
}

TEST_F(PrintInvoke, SampleBookMeasuresProofsAndWraps) {
  auto created = invoke("create_sample_project", "{}");
  ASSERT_EQ(created.status, 0) << created.err;
  std::string project;
  // The project folder's name is not assumed; it is found by its extension under the test's home
  // folder. If there were several, the last one visited would be used.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_ / "home"))
    if (entry.path().extension() == ".bookproj") project = entry.path().string();
  ASSERT_FALSE(project.empty());
  const std::string at = "{\"projectPath\":" + json_string(project);

  auto metrics = invoke("pdf_page_metrics", at + "}");
  ASSERT_EQ(metrics.status, 0) << metrics.err;
  const double pages = metrics.value().find("pageCount")->as_double();
  EXPECT_GT(pages, 0);
  auto sheet = invoke("print_spec", at + ",\"paper\":\"cream\",\"channel\":\"ingramspark\",\"listPrice\":12}");
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(sheet.value().find("pageCount")->as_double(), pages);
  // The book is passed as JSON in the arguments, so the file's text goes in as it stands, without
  // quoting.
  auto live = invoke("print_spec_live",
                     at + ",\"book\":" + slurp(std::filesystem::path(project) / "book.json") + "}");
  ASSERT_EQ(live.status, 0) << live.err;
  EXPECT_EQ(live.value().find("report"), nullptr);

  // The proof arrives as a base64 string. Decoding it to a file lets the summary command count its
  // pages as it would for any outside PDF, a second route to the number the metrics gave.
  auto proof = invoke("pdf_proof", at + "}");
  ASSERT_EQ(proof.status, 0) << proof.err;
  spit(root_ / "proof.b64", proof.value().as_string());
  ASSERT_EQ(std::system(("base64 -d " + shell_quote((root_ / "proof.b64").string()) + " > " +
                         shell_quote((root_ / "proof.pdf").string()))
                            .c_str()),
            0);
  auto summary = invoke("pdf_file_summary", "{\"path\":" + json_string((root_ / "proof.pdf").string()) +
                                                ",\"paper\":\"white\",\"channel\":\"kdp\"}");
  ASSERT_EQ(summary.status, 0) << summary.err;
  EXPECT_EQ(summary.value().find("pageCount")->as_double(), pages);

  // The writing ledger's export events, over every device's record of the book.
  const auto export_events = [&] {
    // Counts occurrences of the exact text, with the space after the colon, so it depends on how
    // the ledger files are laid out.
    std::size_t count = 0;
    const std::filesystem::path segments = std::filesystem::path(project) / "provenance" / "segments";
    // No segments folder means no events yet; iterating over a missing folder would throw instead.
    if (!std::filesystem::exists(segments)) return count;
    for (const auto& entry : std::filesystem::directory_iterator(segments)) {
      const std::string text = slurp(entry.path());
      for (auto at = text.find("\"kind\": \"export\""); at != std::string::npos;
           at = text.find("\"kind\": \"export\"", at + 1))
        ++count;
    }
    return count;
  };
  // A baseline taken before the export, so that events left by earlier commands do not matter and
  // only the difference is tested.
  const std::size_t exports_before = export_events();
  const std::string wrap = (root_ / "wrap.pdf").string();
  auto exported = invoke("export_cover_wrap", at + ",\"outputPath\":" + json_string(wrap) + "}");
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.value().find("pageCount")->as_double(), pages);
  // qpdf's check also ends with a nonzero status on mere warnings, so 0 means it found neither
  // errors nor warnings.
  EXPECT_EQ(std::system(("qpdf --check " + shell_quote(wrap) + " >/dev/null").c_str()), 0);
  EXPECT_EQ(export_events(), exports_before + 1);
  // A folder where the file should go: the write fails in the system's words, nothing is recorded.
  std::filesystem::create_directories(root_ / "taken.pdf");
  auto refused = invoke("export_cover_wrap", at + ",\"outputPath\":" + json_string((root_ / "taken.pdf").string()) + "}");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("Cannot write the cover wrap PDF: ", 0), 0u) << refused.err;
  // The message must be longer than its prefix, so a reason really follows the colon.
  EXPECT_GT(refused.err.size(), std::string("Cannot write the cover wrap PDF: ").size());
  // Still one above the baseline: the successful export was recorded and the failed one added
  // nothing.
  EXPECT_EQ(export_events(), exports_before + 1);
}


// The checks that read the typeset sample book answer with the page count the metrics give; a
// block of the book is proofed alone as a PDF qpdf accepts; the brief is written whole.
TEST_F(PrintInvoke, SampleBookChecksProofAndBrief) {
  ASSERT_EQ(invoke("create_sample_project", "{}").status, 0);
  std::string project;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_ / "home"))
    if (entry.path().extension() == ".bookproj") project = entry.path().string();
  ASSERT_FALSE(project.empty());
  const std::string at = "{\"projectPath\":" + json_string(project);
  const double pages = invoke("pdf_page_metrics", at + "}").value().find("pageCount")->as_double();

  auto preflight = invoke("preflight_cover_wrap", at + "}");
  ASSERT_EQ(preflight.status, 0) << preflight.err;
  // The raw prefix fixes retailer as the first key of the answer.
  EXPECT_EQ(preflight.out.rfind("{\"retailer\":", 0), 0u) << preflight.out;
  auto checklist = invoke("cover_wrap_checklist", at + "}");
  ASSERT_EQ(checklist.status, 0) << checklist.err;
  EXPECT_EQ(checklist.value().find("pageCount")->as_double(), pages);

  auto risks = invoke("print_risk_report", at + ",\"channel\":\"kdp\",\"minImageDpi\":300,\"source\":\"guide\","
                                               "\"verified\":false}");
  ASSERT_EQ(risks.status, 0) << risks.err;
  EXPECT_EQ(risks.value().find("pageCount")->as_double(), pages);
  EXPECT_EQ(risks.value().find("ratesAsOf")->as_string(), "2026-08");
  // Leaves out the source argument; the refusal must name it.
  auto no_source = invoke("print_risk_report", at + ",\"channel\":\"kdp\",\"verified\":false}");
  EXPECT_EQ(no_source.status, 1);
  EXPECT_NE(no_source.err.find("source"), std::string::npos) << no_source.err;
  auto score = invoke("page_score_report", at + "}");
  ASSERT_EQ(score.status, 0) << score.err;
  // Fixes the number of classes the score covers, so adding or dropping one means changing this
  // figure.
  EXPECT_EQ(score.value().find("classesChecked")->size(), 9u);
  auto nowhere = invoke("page_score_report", "{\"projectPath\":" + json_string((root_ / "none").string()) + "}");
  EXPECT_EQ(nowhere.err.rfind("Project folder not found: ", 0), 0u) << nowhere.err;

  const std::string book = slurp(std::filesystem::path(project) / "book.json");
  const auto nodes = book.find("\"nodes\"");
  ASSERT_NE(nodes, std::string::npos);
  // The 7 is the length of the searched text, quotes, colon and space included, so the position
  // lands on the first letter of the id. From "id": "p1" the substring up to the next quote is p1.
  // Searching from the nodes key skips ids that stand earlier in the book.
  const auto id_at = book.find("\"id\": \"", nodes) + 7;
  const std::string node = book.substr(id_at, book.find('"', id_at) - id_at);
  auto proof = invoke("story_block_proof", at + ",\"nodeId\":" + json_string(node) + "}");
  ASSERT_EQ(proof.status, 0) << proof.err;
  spit(root_ / "block.b64", proof.value().as_string());
  ASSERT_EQ(std::system(("base64 -d " + shell_quote((root_ / "block.b64").string()) + " > " +
                         shell_quote((root_ / "block.pdf").string()))
                            .c_str()),
            0);
  EXPECT_EQ(std::system(("qpdf --check " + shell_quote((root_ / "block.pdf").string()) + " >/dev/null").c_str()), 0);
  // The project is the same and only the block id is wrong, so the message must speak of the block
  // and not of the project.
  auto unknown = invoke("story_block_proof", at + ",\"nodeId\":\"no-such-block\"}");
  EXPECT_EQ(unknown.err.rfind("The selected block was not found in the saved manuscript.", 0), 0u) << unknown.err;

  const std::string brief = (root_ / "brief.pdf").string();
  // The key "extra" belongs to none of the brief's fields and is passed over; a missing or
  // repeated field is refused further down.
  const std::string payload = "{\"title\":\"Print brief\",\"book_title\":\"The Specimen Book\",\"extra\":1,"
                              "\"sections\":[{\"title\":\"costs\",\"fields\":[{\"label\":\"Paper\",\"value\":\"cream\","
                              "\"decide\":false,\"note\":\"from the service's table\"}]}],\"footer\":\"As of today.\"}";
  auto written = invoke("export_brief_pdf", "{\"path\":" + json_string(brief) + ",\"payload\":" + payload + "}");
  ASSERT_EQ(written.status, 0) << written.err;
  // On success the command answers with the path it wrote to.
  EXPECT_EQ(written.value().as_string(), brief);
  EXPECT_EQ(std::system(("qpdf --check " + shell_quote(brief) + " >/dev/null").c_str()), 0);
  FILE* text = ::popen(("pdftotext " + shell_quote(brief) + " -").c_str(), "r");
  std::string words;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, text)) words.append(buffer, n);
  ::pclose(text);
  // The title was given as "costs" and is printed in capitals, while a field keeps its case and
  // joins label and value with a colon.
  EXPECT_NE(words.find("COSTS"), std::string::npos) << words;
  EXPECT_NE(words.find("Paper: cream"), std::string::npos) << words;

  const std::string refused = (root_ / "refused.pdf").string();
  // Everything but the footer is given, so the error must name that field.
  auto no_footer = invoke("export_brief_pdf", "{\"path\":" + json_string(refused) +
                                                  ",\"payload\":{\"title\":\"T\",\"book_title\":\"B\",\"sections\":[]}}");
  EXPECT_EQ(no_footer.status, 1);
  EXPECT_NE(no_footer.err.find("missing field `footer`"), std::string::npos) << no_footer.err;
  // The payload is refused before any output appears; the next case uses the same path and relies
  // on it being still free.
  EXPECT_FALSE(std::filesystem::exists(refused));
  // A payload naming a key twice is refused too, though other arguments keep the last value.
  auto twice = invoke("export_brief_pdf", "{\"path\":" + json_string(refused) +
                                              ",\"payload\":{\"title\":\"T\",\"title\":\"U\",\"book_title\":\"B\","
                                              "\"sections\":[],\"footer\":\"f\"}}");
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.err.find("duplicate field `title`"), std::string::npos) << twice.err;
  EXPECT_FALSE(std::filesystem::exists(refused));
}

// Section headings are capitalised without the user's locale: a Turkish one keeps the dotless I.
TEST_F(PrintInvoke, BriefHeadingCapitalsDoNotFollowTheLocale) {
  const std::string brief = (root_ / "brief.pdf").string();
  ::setenv("LC_ALL", "tr_TR.UTF-8", 1);
  // The locale variable is set for this call alone and cleared before the first assertion, so a
  // failed check cannot leave it in place for later tests.
  auto written =
      invoke("export_brief_pdf", "{\"path\":" + json_string(brief) +
                                     ",\"payload\":{\"title\":\"T\",\"book_title\":\"B\",\"sections\":"
                                     "[{\"title\":\"timeline\",\"fields\":[]}],\"footer\":\"f\"}}");
  ::unsetenv("LC_ALL");
  ASSERT_EQ(written.status, 0) << written.err;
  FILE* text = ::popen(("pdftotext " + shell_quote(brief) + " -").c_str(), "r");
  std::string words;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, text)) words.append(buffer, n);
  ::pclose(text);
  // Turkish rules would turn both letters i of "timeline" into dotted capitals, and this plain
  // search would then find nothing.
  EXPECT_NE(words.find("TIMELINE"), std::string::npos) << words;
}

}  // namespace
}  // namespace sorvel::test_support
