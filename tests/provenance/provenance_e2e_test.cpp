// The ledger through `sorvel invoke`, as the front end drives it: two devices, each with a home
// of its own, write in their copies of a book; the copies are merged and the whole ledger
// verifies. The certificate's QR code reads back (zbarimg) as its verification address.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "json/text.hpp"
#include "tests/projects/invoke_fixture.hpp"

namespace sorvel::test_support {
namespace {

namespace fs = std::filesystem;

class LedgerInvokeTest : public InvokeTest {
 protected:
  // The command run with the home of `device`.
  json::Value on(const std::string& device, const std::string& name, const std::string& args) {
    fs::create_directories(root_ / device);
    const std::string out = (root_ / "out").string(), err = (root_ / "err").string();
    const std::string command = "timeout -k 5 60 env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=" +
                                shell_quote((root_ / device).string()) + " " + shell_quote(SORVEL_PROGRAM) +
                                " invoke " + shell_quote(name) + " " + shell_quote(args) + " >" +
                                shell_quote(out) + " 2>" + shell_quote(err);
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << name << ": " << slurp(err);
    auto parsed = json::parse(slurp(out));
    EXPECT_TRUE(parsed.ok()) << slurp(out);
    return parsed.ok() ? *parsed : json::Value();
  }
  std::string book(const std::string& name) {
    fs::create_directories(root_ / name);
    return json_string((root_ / name).string());
  }
  static std::string session(int words) {
    return R"([{"kind":"session_start"},{"kind":"delta","wordsAdded":)" + std::to_string(words) +
           R"(,"sectionId":"ch1"},{"kind":"session_end"}])";
  }
};

TEST_F(LedgerInvokeTest, TwoDevicesRecordMergeAndVerify) {
  const std::string desk = book("desk-copy.bookproj"), laptop = book("laptop-copy.bookproj");
  auto first =
      on("home-desk", "provenance_record", "{\"projectPath\":" + desk + ",\"events\":" + session(300) + "}");
  EXPECT_EQ(first.as_object().find("eventCount")->as_uint(), 4u);
  fs::copy(root_ / "desk-copy.bookproj", root_ / "laptop-copy.bookproj",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  on("home-laptop", "provenance_record", "{\"projectPath\":" + laptop + ",\"events\":" + session(200) + "}");
  on("home-desk", "provenance_record", "{\"projectPath\":" + desk + ",\"events\":" + session(50) + "}");

  // A copy that is no book project folder is left out of the merge.
  fs::copy(root_ / "laptop-copy.bookproj", root_ / "laptop-copy", fs::copy_options::recursive);
  EXPECT_EQ(json::write_compact(on("home-desk", "provenance_merge_copies",
                                   "{\"projectPath\":" + desk + ",\"otherPaths\":[" +
                                       json_string((root_ / "laptop-copy").string()) + "]}")),
            R"({"added":0,"extended":0,"setAside":0})");
  auto merged = on("home-desk", "provenance_merge_copies",
                   "{\"projectPath\":" + desk + ",\"otherPaths\":[" + laptop + "]}");
  EXPECT_EQ(json::write_compact(merged), R"({"added":1,"extended":0,"setAside":0})");
  auto check = on("home-desk", "provenance_verify_chain", "{\"projectPath\":" + desk + "}");
  EXPECT_TRUE(check.as_object().find("intact")->as_bool()) << json::write_compact(check);
  EXPECT_EQ(check.as_object().find("chains")->as_array().size(), 3u);  // the earlier record and two devices
  auto status = on("home-desk", "provenance_status", "{\"projectPath\":" + desk + "}");
  const auto& devices = status.as_object().find("devices")->as_array();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_NE(devices[0].as_object().find("thisDevice")->as_bool(),
            devices[1].as_object().find("thisDevice")->as_bool());
  EXPECT_EQ(status.as_object().find("wordsAdded")->as_uint(), 550u);
  // Merging again adds nothing.
  EXPECT_EQ(json::write_compact(on("home-desk", "provenance_merge_copies",
                                   "{\"projectPath\":" + desk + ",\"otherPaths\":[" + laptop + "]}")),
            R"({"added":0,"extended":0,"setAside":0})");
}

// A segment overwritten with garbage is a part of the ledger that cannot be checked: the check
// does not answer that the ledger is intact, and the status lists the file.
TEST_F(LedgerInvokeTest, AGarbledSegmentIsNotReportedAsAnIntactLedger) {
  const std::string project = book("book.bookproj");
  const std::string at = "{\"projectPath\":" + project;
  on("home", "provenance_record", at + ",\"events\":" + session(120) + "}");
  ASSERT_TRUE(on("home", "provenance_verify_chain", at + "}")["intact"].as_bool());
  std::size_t garbled = 0;
  for (const auto& entry : fs::directory_iterator(root_ / "book.bookproj" / "provenance" / "segments")) {
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << "\x13garbage\xff{{";
    ++garbled;
  }
  ASSERT_EQ(garbled, 1u);
  const json::Value check = on("home", "provenance_verify_chain", at + "}");
  EXPECT_FALSE(check["intact"].as_bool()) << json::write_compact(check);
  EXPECT_TRUE(check["brokenAtSeq"].is_null());
  const json::Value status = on("home", "provenance_status", at + "}");
  EXPECT_FALSE(status["chainIntact"].as_bool());
  ASSERT_EQ(status["setAside"].size(), 1u);
  EXPECT_EQ(status["setAside"][0]["reason"].as_string(), "unreadable");
}

TEST_F(LedgerInvokeTest, TheCertificateQrReadsAsItsVerificationAddress) {
  const std::string project = book("book");
  on("me", "provenance_record", "{\"projectPath\":" + project + ",\"events\":" + session(10) + "}");
  // The answer is the payload alone, whatever service address the settings hold: sending it is
  // the page's, and the page sends nothing but over https.
  fs::create_directories(root_ / "me" / ".config" / "sorvel");
  std::ofstream(root_ / "me" / ".config" / "sorvel" / "app_settings.json")
      << R"({"certificateService":"http://plain.example.org/certify"})";
  auto request = on("me", "provenance_certificate_request",
                    "{\"projectPath\":" + project + ",\"title\":\"Tides\",\"author\":\"Ann\"}");
  ASSERT_EQ(request.as_object().size(), 1u) << json::write_compact(request);
  auto payload = json::parse(request.as_object().find("payloadJson")->as_string());
  ASSERT_TRUE(payload.ok());
  EXPECT_EQ(payload->as_object().find("schema")->as_uint(), 1u);
  const std::string url = "https://verify.example.org/c/4f1e2d";
  on("me", "provenance_store_certificate",
     "{\"projectPath\":" + project +
         R"(,"id":"4f1e2d","token":"t","issuedAt":"2024-05-01T00:00:00Z","verifyUrl":")" + url + "\"}");
  // The chosen file is written in place: another name of it shows the picture too.
  const fs::path png = root_ / "qr.png";
  std::ofstream(png) << "an older picture";
  fs::create_hard_link(png, root_ / "qr-other-name.png");
  on("me", "provenance_qr_png",
     "{\"projectPath\":" + project + ",\"destPath\":" + json_string(png.string()) + "}");
  const std::string decoded = (root_ / "decoded").string();
  const int raw = std::system(
      ("zbarimg --quiet --raw " + shell_quote(png.string()) + " >" + shell_quote(decoded)).c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  std::string text = slurp(decoded);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  EXPECT_EQ(text, url);
  EXPECT_TRUE(slurp(root_ / "qr-other-name.png") == slurp(png)) << "the other name kept the older file";
}

}  // namespace
}  // namespace sorvel::test_support
