// Helpers of the update tests: temporary folders, files, and running the minisign tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvel::updates::test {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string read_text(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);
// Runs a shell command; answers its exit status.
int run(const std::string& command);
std::string quote(const std::string& text);

// A password-less minisign key pair made by the minisign tool.
struct MinisignKeys {
  std::filesystem::path public_file, secret_file;
  std::string public_file_text() const { return read_text(public_file); }
  std::string public_base64() const;  // the configuration's form
};
MinisignKeys make_minisign_keys(const std::filesystem::path& folder, const std::string& name);

// Signs `file` with minisign; `legacy` asks for the non-prehashed "Ed" form. Answers
// the .minisig file's text.
std::string minisign_sign(const MinisignKeys& keys, const std::filesystem::path& file,
                          const std::string& trusted_comment, bool legacy = false);

std::string base64(const std::string& bytes);

}  // namespace sorvel::updates::test
