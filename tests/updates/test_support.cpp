/*
 * Gives the update tests scratch folders, whole-file reads and writes, and keys and signatures
 * from the real minisign tool. Commands are built as shell text, with `quote` around paths and
 * comments, and go through `run`; a non-zero status becomes an exception. Keys and signatures are
 * then read back from the files the tool wrote.
 */
#include "tests/updates/test_support.hpp"

#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace sorvel::updates::test {

// Process id and random number keep test programs that run side by side apart.
TempFolder::TempFolder() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("sorvel-updates-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

// The `error_code` form does not throw for a file that cannot be removed, which matters in a
// destructor.
TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as empty text, not as an error.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// `system` answers a wait status, not an exit code; a shell ended by a signal gives -1.
int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Inside single quotes only the quote itself is special: it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string base64(const std::string& bytes) {
  // The length includes the terminating NUL: "abc" needs 5 characters for "YWJj".
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string MinisignKeys::public_base64() const { return base64(public_file_text()); }

MinisignKeys make_minisign_keys(const std::filesystem::path& folder, const std::string& name) {
  MinisignKeys keys{folder / (name + ".pub"), folder / (name + ".key")};
  // `-W` makes the key without a password and `-f` replaces an existing pair.
  const std::string command = "minisign -G -W -f -p " + quote(keys.public_file) + " -s " +
                              quote(keys.secret_file) + " >/dev/null 2>&1";
  if (run(command) != 0) throw std::runtime_error("minisign could not make a key pair");
  return keys;
}

std::string minisign_sign(const MinisignKeys& keys, const std::filesystem::path& file,
                          const std::string& trusted_comment, bool legacy) {
  const std::filesystem::path signature = file.string() + ".minisig";
  // Input comes from /dev/null so that the tool cannot wait for an answer.
  const std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                              quote(keys.secret_file) + " -m " + quote(file) + " -x " + quote(signature) +
                              " -t " + quote(trusted_comment) + " >/dev/null 2>&1 </dev/null";
  if (run(command) != 0) throw std::runtime_error("minisign could not sign");
  return read_text(signature);
}

}  // namespace sorvel::updates::test
