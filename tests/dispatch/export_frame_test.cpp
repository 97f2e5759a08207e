// Where the export commands run: in their own task, so that they answer while every thread of
// the blocking pool is taken; only the two proofs wait for the pool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "json/text.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/commands/all_commands.hpp"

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

}  // namespace
}  // namespace sorvel::app
