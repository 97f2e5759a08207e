// Where the export commands run: in their own task, so that they answer while every thread of
// the blocking pool is taken; only the two proofs wait for the pool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include <stdexcept>

#include "json/text.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/commands/all_commands.hpp"
#include "src/domain/print_checks/pdf_reading/pdf_reader.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::app {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) { return json::write_compact(json::Value(text)); }

TEST(ExportFrame, ExportsAnswerWhileTheBlockingPoolIsTakenAndProofsWaitForIt) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-export-frame-" + std::to_string(::getpid()));
  fs::create_directories(root);
  const std::string project = quoted((root / "missing book").string());
  const std::string output = quoted((root / "out.file").string());
  const std::string at = R"({"projectPath":)" + project;

  AppContext app(2, 1);
  StartupOptions options;
  options.register_commands = commands::register_all_commands;
  start_application(app, options);

  // The pool's one thread waits until the exports have answered; should one of them wait for
  // the pool instead, it lets go after a while, and the order tells.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> pool_freed{false};
  app.runtime().spawn_blocking([released, &pool_freed] {
    released.wait_for(std::chrono::seconds(60));
    pool_freed = true;
  });

  const struct {
    const char* name;
    std::string args;
  } exports[] = {
      {"export_pdf", at + R"(,"outputPath":)" + output + "}"},
      {"export_epub", at + R"(,"outputPath":)" + output + "}"},
      {"export_docx", at + R"(,"outputPath":)" + output + "}"},
      {"export_html", at + R"(,"outputPath":)" + output + "}"},
      {"export_markdown", at + R"(,"outputPath":)" + output + "}"},
      {"export_rtf", at + R"(,"outputPath":)" + output + "}"},
      {"export_txt", at + R"(,"outputPath":)" + output + "}"},
      {"export_cover_wrap", at + R"(,"outputPath":)" + output + "}"},
      {"export_image_file",
       R"({"outputPath":)" + quoted((root / "no folder/x.png").string()) + R"(,"base64":""})"},
      {"pdf_folio_map", at + "}"},
      {"pdf_page_metrics", at + "}"},
      {"print_spec", at + R"(,"paper":"white","channel":"kdp"})"},
      {"apply_gutter_fix", at + "}"},
      {"print_risk_report", at + R"(,"channel":"kdp","source":"","verified":false})"},
      {"pdf_file_summary", R"({"path":)" + output + R"(,"paper":"white","channel":"kdp"})"},
      {"preflight_cover_wrap", at + "}"},
      {"cover_wrap_checklist", at + "}"},
      {"preflight_epub", R"({"epubPath":)" + output + R"(,"target":"kobo"})"},
      {"a11y_audit", at + "}"},
      {"bookshop_read_epub", at + R"(,"filePath":)" + output + "}"},
      {"arc_batch_export", at + R"(,"recipients":[]})"},
      {"arc_log_list", at + "}"},
      {"arc_read_stamped_epub", at + R"(,"filePath":)" + output + "}"},
      {"first_export_load", at + "}"},
      {"first_export_record",
       at + R"(,"record":{"bookId":"b","title":"T","at":"now","format":"pdf","dismissed":false}})"},
      {"first_export_dismiss", at + "}"},
      {"export_release_pack", at + R"(,"preset":{"name":"p","formats":[]}})"},
      {"publish_package", at + R"(,"retailer":"kdp","sheetText":"","checklistText":""})"},
  };
  std::promise<Answer> proof;
  std::future<Answer> proof_answer = proof.get_future();
  ASSERT_TRUE(dispatch_command(app, CommandRequest{"pdf_proof", at + "}", false, nullptr},
                               [&proof](Answer answer) { proof.set_value(std::move(answer)); }));
  for (const auto& e : exports) {
    const Answer answer = invoke_and_wait(app, CommandRequest{e.name, e.args, false, nullptr});
    EXPECT_FALSE(pool_freed) << e.name << " waited for the blocking pool";
    ASSERT_FALSE(answer) << e.name;
    EXPECT_EQ(answer.error().find("invalid args"), std::string::npos) << e.name << ": " << answer.error();
  }
  // The proof is queued behind the pool's one thread, which is still taken.
  EXPECT_FALSE(pool_freed);
  EXPECT_EQ(proof_answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  release.set_value();
  EXPECT_FALSE(proof_answer.get());
  fs::remove_all(root);
}

// A started application with the sample book in the test's own home.
class ProofFrame : public ::testing::Test {
 protected:
  ProofFrame() : app(2, 2) {
    StartupOptions options;
    options.register_commands = commands::register_all_commands;
    start_application(app, options);
  }
  void SetUp() override {
    const Answer created = call("create_sample_project", "{}");
    ASSERT_TRUE(created) << created.error();
    project = json::parse(*created)->find("path")->as_string();
  }
  Answer call(const char* name, const std::string& args) {
    return invoke_and_wait(app, CommandRequest{name, args, false, nullptr});
  }
  std::string at() const { return R"({"projectPath":)" + quoted(project); }
  AppContext app;
  std::string project;
};

// The print PDF and the proof read back the PDF they have just made whole, at any size; the
// limit kept for PDFs from elsewhere, here lowered to 1 KiB, never refuses them.
TEST_F(ProofFrame, ThePrintPdfAndTheProofCountThePagesOfTheirOwnPdfAtAnySize) {
  const fs::path record = fs::path(project) / ".sorvel-preview.json";
  const fs::path output = fs::path(project).parent_path() / "book.pdf";
  struct Lowered {
    Lowered() { domain::default_pdf_read_max_bytes = 1024; }
    ~Lowered() { domain::default_pdf_read_max_bytes = 256ull << 20; }
  } lowered;
  for (const auto& [name, args] : {std::pair<const char*, std::string>{"export_pdf", at() + R"(,"outputPath":)" +
                                                                                       quoted(output.string()) + "}"},
                                   {"pdf_proof", at() + "}"}}) {
    fs::remove(record);
    const Answer answer = call(name, args);
    EXPECT_TRUE(answer) << name << ": " << answer.error();
    auto stored = persistence::read_file(record, persistence::FileKind::Record);
    ASSERT_TRUE(stored) << name << ": " << stored.error();
    EXPECT_GT(json::parse(*stored)->find("pageCount")->as_uint(), 0u) << name;
  }
  EXPECT_GT(fs::file_size(output), 1024u);
}

// A proof whose work stops abnormally on the blocking pool answers the runtime's own text for the
// failed job, with nothing of the storage commands before it.
TEST_F(ProofFrame, AProofWhoseWorkStopsAbnormallyAnswersTheRuntimesText) {
  struct Hooked {
    Hooked() {
      persistence::set_read_hook([](const fs::path& path) {
        if (path.filename() == "book.json") throw std::runtime_error("the disk went away");
      });
    }
    ~Hooked() { persistence::set_read_hook(nullptr); }
  } hooked;
  for (const auto& [name, args] :
       {std::pair<const char*, std::string>{"pdf_proof", at() + "}"},
        {"story_block_proof", at() + R"(,"nodeId":"n1"})"}}) {
    const Answer answer = call(name, args);
    ASSERT_FALSE(answer) << name;
    EXPECT_EQ(answer.error(), "blocking task failed: the disk went away") << name;
  }
}

}  // namespace
}  // namespace sorvel::app
