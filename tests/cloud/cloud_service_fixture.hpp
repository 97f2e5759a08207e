// A loopback HTTPS stand-in for the cloud service (cloud_standin.py) with a certificate made for
// the test, and a client transport that trusts only that certificate and reaches the stand-in
// under the approved name "api.cloud.test" on port 443.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "src/cloud/flows/cloud_flows.hpp"
#include "tests/cloud/cloud_book_fixture.hpp"

namespace sorvel::persistence::testing {

inline constexpr const char* kStandInToken = "token-of-the-author";
inline constexpr const char* kStandInAddress = "https://api.cloud.test/";

class CloudServiceTest : public CloudBookTest {
 protected:
  void SetUp() override {
    CloudBookTest::SetUp();
    const auto certs = root() / "certs";
    std::filesystem::create_directories(certs);
    // The certificate also names evil.test, so a refusal of that host can't be put down to a
    // certificate mismatch.
    const std::string make_cert =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=api.cloud.test"
        " -addext subjectAltName=DNS:api.cloud.test,DNS:www.cloud.test,DNS:evil.test"
        " -keyout '" +
        (certs / "key.pem").string() + "' -out '" + (certs / "cert.pem").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(make_cert.c_str()), 0);
    store_ = root() / "cloud-store";
    log_ = root() / "cloud-requests.log";
    std::filesystem::create_directories(store_);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    server_ = ::fork();
    // The child's standard output becomes the pipe, which is how the port gets back. If python3
    // can't be started, _exit ends the child without running the test program's own cleanup.
    if (server_ == 0) {
      ::dup2(pipe_ends[1], 1);
      ::close(pipe_ends[0]);
      const std::string cert = (certs / "cert.pem").string(), key = (certs / "key.pem").string();
      const std::string store = store_.string(), log = log_.string();
      ::execlp("python3", "python3", CLOUD_STANDIN_SCRIPT, "--cert", cert.c_str(), "--key", key.c_str(),
               "--store", store.c_str(), "--log", log.c_str(), "--token", kStandInToken, nullptr);
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    // The stand-in prints its port once it listens.
    std::string line;
    // Blocks until a newline or end of file. The parent has to close its own write end first, or a
    // child that dies early would leave this loop waiting forever.
    char c;
    while (::read(pipe_ends[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(pipe_ends[0]);
    ASSERT_FALSE(line.empty()) << "the stand-in did not start";
    port_ = line;
    context_.data_folder = root() / "data";
    context_.transport.hosts = cloud_sync::CloudHosts{"api.cloud.test", "www.cloud.test", "cloud.test"};
    context_.transport.ca_file = (certs / "cert.pem").string();
    context_.transport.connect_to = "api.cloud.test:443:127.0.0.1:" + port_;
  }

  void TearDown() override {
    // The guard matters: kill with -1, the value before or after a failed fork, would signal every
    // process the user may signal.
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    CloudBookTest::TearDown();
  }

  // `base` is the revision the upload builds on: 0 makes revision 1, 1 makes revision 2. Repeating
  // `operation` makes the call a retry.
  cloud_sync::UploadInput upload_input(const std::string& book_id, std::uint64_t base,
                                       const std::string& operation) {
    return {book_.string(), kStandInAddress, kStandInToken, book_id, base, operation, "author@example.org"};
  }

  cloud_sync::RestoreInput restore_input(const std::string& book_id, std::uint64_t revision,
                                         const std::filesystem::path& parent) {
    return {kStandInAddress, kStandInToken, book_id, revision, "author@example.org", parent.string()};
  }

  // The requests the stand-in has seen, as parsed log lines.
  std::vector<json::Value> requests() {
    std::vector<json::Value> out;
    // No log file counts as no requests, which lets tests assert that nothing was sent.
    if (!std::filesystem::exists(log_)) return out;
    std::string text = read_text(log_);
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      auto parsed = json::parse(text.substr(at, end - at));
      if (parsed) out.push_back(*parsed);
      // A last line without a newline still counts: in "{}\n{}" the second find gives npos, substr
      // takes the rest and `at` becomes 5, ending the loop.
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
  }

  std::filesystem::path cloud_book_folder(const std::string& book_id) { return store_ / book_id; }

  pid_t server_ = -1;
  std::string port_;
  std::filesystem::path store_, log_;
  cloud_sync::CloudContext context_;
};

// Every file below a folder, by relative path, with its bytes.
inline std::map<std::string, std::string> folder_files(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  // Empty folders leave no trace in the map, so comparing two books this way doesn't notice them.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), folder).string()] = read_text(entry.path());
  return files;
}

}  // namespace sorvel::persistence::testing
