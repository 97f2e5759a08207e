// A small book made to fail, typeset by the real program: a picture far below print resolution, a
// paragraph kept with what follows that ends on its page's last line, so that its last line moves
// on alone to the top of the next page, a paragraph of long figures
// the justifier can only set with gaping spaces, and a paragraph of long words so even in length
// that the breaker must hyphenate line after line. The print-risk report and the page score must
// name the pages the PDF itself shows those faults on, and nothing on the clean pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "json/text.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/projects/invoke_fixture.hpp"

namespace sorvel::test_support {
namespace {

class PlantedFaults : public InvokeTest {
 protected:
  std::string run_tool(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
  }

  // The typeset book as a PDF on disk, through the proof command.
  std::string typeset(const std::string& project, const std::string& name) {
    auto proof = invoke("pdf_proof", "{\"projectPath\":" + json_string(project) + "}");
    EXPECT_EQ(proof.status, 0) << proof.err;
    spit(root_ / (name + ".b64"), proof.value().as_string());
    const std::string pdf = (root_ / (name + ".pdf")).string();
    EXPECT_EQ(std::system(("base64 -d " + shell_quote((root_ / (name + ".b64")).string()) + " > " +
                           shell_quote(pdf))
                              .c_str()),
              0);
    return pdf;
  }

  std::vector<std::string> page_texts(const std::string& pdf) {
    std::vector<std::string> pages;
    std::string all = run_tool("pdftotext " + shell_quote(pdf) + " -");
    std::size_t from = 0;
    for (std::size_t at; (at = all.find('\f', from)) != std::string::npos; from = at + 1)
      pages.push_back(all.substr(from, at - from));
    return pages;
  }

  // Physical pages (from 1) whose text holds `word`.
  static std::set<std::uint32_t> pages_with(const std::vector<std::string>& pages, const std::string& word) {
    std::set<std::uint32_t> found;
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (pages[i].find(word) != std::string::npos) found.insert(static_cast<std::uint32_t>(i + 1));
    return found;
  }

  static std::size_t count_of(const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  }

  std::string write_project(const std::string& name, const std::vector<model::Chapter>& chapters,
                            bool with_picture) {
    model::Book book = generated_novel({1, 50, false, false});
    book.sections.erase(std::remove_if(book.sections.begin(), book.sections.end(),
                                       [](const model::Section& s) {
                                         return std::holds_alternative<model::Chapter>(s) ||
                                                std::holds_alternative<model::Part>(s);
                                       }),
                        book.sections.end());
    book.metadata.title = name;
    // No space between paragraphs: every one-liner takes one line, so the probe counts lines.
    for (auto& style : book.style_profiles) style.typography.paragraph_spacing_em = 0;
    for (const auto& chapter : chapters) book.sections.emplace_back(chapter);
    if (with_picture) {
      model::ImageAsset asset;
      asset.id = "thumbnail";
      asset.filename = "thumbnail.png";
      asset.mime_type = "image/png";
      book.assets.push_back(asset);
    }
    std::filesystem::create_directories(root_ / name);
    const auto folder = write_novel_project(root_ / name, book);
    EXPECT_FALSE(folder.empty());
    // Far below print resolution at any width the page gives it.
    if (with_picture) spit(folder / "assets" / "thumbnail.png", banded_png(90, 60));
    return folder.string();
  }
};

model::Paragraph said(const std::string& id, const std::string& text) {
  model::Paragraph p;
  p.id = id;
  model::TextRun r;
  r.text = text;
  p.runs.push_back(r);
  return p;
}

model::Chapter one_liners(const std::string& id, const std::string& prefix, int count, int first = 0) {
  model::Chapter chapter;
  chapter.id = id;
  chapter.title = "Chapter " + prefix;
  for (int i = first; i < first + count; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "%s%03d", prefix.c_str(), i);
    chapter.nodes.emplace_back(said(id + "-" + label, std::string(label) + " stands alone."));
  }
  return chapter;
}

// A justified paragraph of several lines that begins with Alpha and ends with Omega.
model::Paragraph long_paragraph(const std::string& id) {
  return said(id, "Alphastart the keeper walked the length of the harbour wall every evening, counting the "
                  "boats that had come home and the ones still out beyond the point, and when the light "
                  "failed he lit the lamp and sat beside it with the ledger open on his knees until the "
                  "last sail came round the breakwater and he could write the day closed at Omegaend.");
}

// The pages of the findings whose `key` is `value`, from a list of findings.
std::set<std::uint32_t> finding_pages(const json::Value& findings, const std::string& key, const std::string& value) {
  std::set<std::uint32_t> pages;
  for (const auto& finding : findings.as_array()) {
    if (finding.find(key)->as_string() == value)
      pages.insert(static_cast<std::uint32_t>(finding.find("page")->as_double()));
  }
  return pages;
}

// The same from the print-risk report, whose findings are grouped by page.
std::set<std::uint32_t> risk_pages(const json::Value& report, const std::string& check) {
  std::set<std::uint32_t> pages;
  for (const auto& page : report.find("pages")->as_array()) {
    auto found = finding_pages(*page.find("findings"), "check", check);
    pages.insert(found.begin(), found.end());
  }
  return pages;
}

TEST_F(PlantedFaults, ReportsNameThePagesThePdfShowsTheFaultsOn) {
  // First learn how the composition fills a chapter's opening page: how many one-line
  // paragraphs it holds alone, and how many when the long paragraph follows the first.
  model::Chapter alone = one_liners("probe-a", "Aa", 120);
  model::Chapter with_long = one_liners("probe-b", "Bb", 1);
  with_long.nodes.emplace_back(long_paragraph("probe-b-long"));
  model::Chapter rest = one_liners("probe-b", "Bb", 120, 1);
  for (auto& node : rest.nodes) with_long.nodes.push_back(node);
  const auto probe = page_texts(typeset(write_project("Probe", {alone, with_long}, false), "probe"));
  const auto a_first = pages_with(probe, "Aa001");
  const auto b_first = pages_with(probe, "Bb001");
  ASSERT_EQ(a_first.size(), 1u);
  ASSERT_EQ(b_first.size(), 1u);
  ASSERT_EQ(pages_with(probe, "Omegaend"), b_first) << "the long paragraph must fit the opening page";
  const std::size_t slots = count_of(probe[*a_first.begin() - 1], " stands alone.");
  const std::size_t beside_long = count_of(probe[*b_first.begin() - 1], " stands alone.");
  ASSERT_GT(slots, beside_long + 2);

  // Then plant the faults: as many one-liners ahead of the long paragraph as fit beside it end it
  // on the page's last line. A scene break after it needs the paragraph's end with it, so its last
  // line goes on alone with the break: the one widow the composition sets on purpose (its lines
  // are otherwise split so that neither end stands alone).
  model::Chapter widowed = one_liners("widowed", "Cc", static_cast<int>(beside_long));
  widowed.nodes.emplace_back(long_paragraph("widowed-long"));
  model::SceneBreak scene_break;
  scene_break.id = "widowed-break";
  widowed.nodes.emplace_back(scene_break);
  model::Chapter tail = one_liners("widowed", "Cc", 10, static_cast<int>(beside_long) + 1);
  for (auto& node : tail.nodes) widowed.nodes.push_back(node);
  model::Chapter faults = one_liners("faults", "Dd", 2);
  model::ImageNode image;
  image.id = "faults-picture";
  image.asset_id = "thumbnail";
  image.width_pct = 80;
  faults.nodes.emplace_back(image);
  faults.nodes.emplace_back(said("faults-figures", "Figures 12345678901234567 1234567890123456789012 "
                                                   "98765432109876543 9876543210987654321098 "
                                                   "11223344556677889 1122334455667788990011 Loosend."));
  faults.nodes.emplace_back(said("faults-after", "Dd999 stands alone."));
  // Ten sixteen-letter words, three and a half to the measure: most lines can only end inside one.
  const std::string sixteens = "multiculturalism misunderstanding responsibilities characterization "
                               "incomprehensible disproportionate counterintuitive transformational "
                               "environmentalist internationalism ";
  model::Chapter ladder = one_liners("ladder", "Ee", 2);
  ladder.nodes.emplace_back(said("ladder-words", "The " + sixteens + sixteens + "and so the tale of Laddend."));
  const std::string project = write_project("Failing", {widowed, faults, ladder}, true);
  const std::string pdf = typeset(project, "failing");
  const auto pages = page_texts(pdf);

  const auto alpha = pages_with(pages, "Alphastart");
  const auto omega = pages_with(pages, "Omegaend");
  ASSERT_EQ(alpha.size(), 1u);
  ASSERT_EQ(omega, std::set<std::uint32_t>{*alpha.begin() + 1});
  // The PDF's own word: on the widow page nothing but the running head comes before the
  // paragraph's last line.
  std::istringstream widow_page(pages[*omega.begin() - 1]);
  std::vector<std::string> before;
  for (std::string text; std::getline(widow_page, text) && text.find("Omegaend") == std::string::npos;)
    if (!text.empty()) before.push_back(text);
  EXPECT_LE(before.size(), 1u) << pages[*omega.begin() - 1];

  // The PDF's own word again: the ladder page has two hyphen-ended lines in a row.
  const auto ladder_page = pages_with(pages, "Laddend");
  ASSERT_EQ(ladder_page.size(), 1u);
  ASSERT_NE(ladder_page, pages_with(pages, "Loosend"));
  const std::string n = std::to_string(*ladder_page.begin());
  std::istringstream laid_out(run_tool("pdftotext -layout -f " + n + " -l " + n + " " + shell_quote(pdf) + " -"));
  std::size_t run = 0, longest_run = 0;
  for (std::string text; std::getline(laid_out, text);) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    run = !text.empty() && text.back() == '-' ? run + 1 : 0;
    longest_run = std::max(longest_run, run);
  }
  ASSERT_GE(longest_run, 2u) << "the ladder paragraph must set hyphens on consecutive lines";

  std::set<std::uint32_t> picture_pages;
  std::istringstream listed(run_tool("pdfimages -list " + shell_quote(pdf)));
  std::string line;
  while (std::getline(listed, line)) {
    std::istringstream fields(line);
    std::uint32_t page = 0;
    std::string num, type;
    std::uint32_t width = 0;
    if (fields >> page >> num >> type >> width && width == 90) picture_pages.insert(page);
  }
  ASSERT_EQ(picture_pages.size(), 1u);

  const std::string at = "{\"projectPath\":" + json_string(project);
  auto risks = invoke("print_risk_report",
                      at + ",\"channel\":\"kdp\",\"minImageDpi\":300,\"source\":\"guide\",\"verified\":false}");
  ASSERT_EQ(risks.status, 0) << risks.err;
  const json::Value report = risks.value();
  EXPECT_EQ(risk_pages(report, "image-dpi"), picture_pages) << risks.out;
  EXPECT_EQ(risk_pages(report, "widow"), omega) << risks.out;
  EXPECT_TRUE(risk_pages(report, "orphan").empty()) << risks.out;

  auto score = invoke("page_score_report", at + "}");
  ASSERT_EQ(score.status, 0) << score.err;
  const json::Value scored = score.value();
  const auto& findings = *scored.find("findings");
  EXPECT_EQ(finding_pages(findings, "class", "ladder"), ladder_page) << score.out;
  // Words this long also leave the ladder's lines little to stretch with, so it may be loose too.
  auto over_loose = finding_pages(findings, "class", "over_loose");
  over_loose.erase(*ladder_page.begin());
  EXPECT_EQ(over_loose, pages_with(pages, "Loosend")) << score.out;
  EXPECT_GT(scored.find("linesScored")->as_double(), 0) << score.out;
}

}  // namespace
}  // namespace sorvel::test_support
