/*
 * Reduces a book folder to one SHA-256 in hex. Under the storage lock, the sorted listing is
 * walked and each counted file adds its path and a digest of its content to a running hash,
 * followed by the series sources. The manifest is hashed as canonical JSON, so its layout and
 * top-level "updatedAt" have no effect. A second listing at the end must equal the first, or the
 * result is discarded with an error.
 */
#include "src/persistence/cloud/archive/cloud_fingerprint.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "json/text.hpp"
#include "src/persistence/cloud/archive/cloud_series_entries.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_files.hpp"

namespace sorvel::persistence::cloud_archive {
namespace fs = std::filesystem;

namespace {

// A running SHA-256. raw() finalizes the context, so it comes last and is called once.
class Digest {
 public:
  Digest() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr);
  }
  void feed(std::string_view bytes) { EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()); }
  void feed_path(std::string_view path) {
    // The length goes first as eight bytes, lowest first: a path of 258 bytes starts 02 01, then
    // six zeros. Without it, the end of a path could not be told from the start of the digest
    // after it. The fixed byte order gives the same result on every platform.
    std::string length(8, '\0');
    std::uint64_t n = path.size();
    for (int i = 0; i < 8; ++i) length[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    feed(length);
    feed(path);
  }
  std::string raw() {
    unsigned char digest[32];
    EVP_DigestFinal_ex(context_.get(), digest, nullptr);
    return std::string(reinterpret_cast<char*>(digest), 32);
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

std::string hex(std::string_view raw) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : raw) out += kHex[byte >> 4], out += kHex[byte & 15];
  return out;
}

// A number that is not an integer in its shortest decimal form that reads back to the same
// double: "2" for 2.0, "1e16" for 1e16, "1.5e-7" for 1.5e-7.
std::string shortest_number(double value) {
  // Large enough for any finite double: the longest fixed forms, those of tiny values, stay below
  // 330 characters. The value must be finite, because the code below relies on finding an "e".
  char fixed[400], scientific[64];
  const auto f = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed);
  const auto s =
      std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  const std::string plain(fixed, f.ptr), written(scientific, s.ptr);
  const std::size_t e = written.find('e');
  std::string exponent = written.substr(e + 2);
  // Drops leading zeros but keeps the last digit: "07" becomes "7" and "00" becomes "0".
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  const std::string short_form = written.substr(0, e + 1) + (written[e + 1] == '-' ? "-" : "") + exponent;
  // A tie goes to the plain form: 100 gives "100" and not "1e2", while 1000 gives "1e3".
  return short_form.size() < plain.size() ? short_form : plain;
}

// Compact, members in ascending byte order of their keys (a parsed object holds them so),
// strings with only the necessary escapes, integers plain.
void write_canonical(const json::Value& value, std::string& out) {
  switch (value.kind()) {
    case json::Kind::Float:
      out += shortest_number(value.as_double());
      return;
    case json::Kind::Array: {
      out += '[';
      bool first = true;
      for (const auto& element : value.as_array()) {
        if (!first) out += ',';
        first = false;
        write_canonical(element, out);
      }
      out += ']';
      return;
    }
    case json::Kind::Object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.as_object()) {
        if (!first) out += ',';
        first = false;
        json::append_quoted(out, key);
        out += ':';
        write_canonical(member, out);
      }
      out += '}';
      return;
    }
    default:
      json::write_compact(value, out);
  }
}

// SHA-256 of the manifest's canonical JSON text without its top-level "updatedAt".
CloudResult<std::string> manifest_digest(const fs::path& file) {
  auto value = read_cloud_archive_record(file);
  if (!value) return make_local_cloud_error(value.error_text());
  // Only the top-level member is removed; an "updatedAt" deeper in the manifest still counts.
  if (value->is_object()) value->as_object().erase("updatedAt");
  std::string text;
  write_canonical(*value, text);
  Digest digest;
  digest.feed(text);
  return digest.raw();
}

}  // namespace

CloudResult<std::string> local_book_fingerprint(const fs::path& project_folder) {
  auto guard = storage_lock();
  auto manifest = resolve_project_files(project_folder);
  if (!manifest) return make_local_cloud_error(manifest.error_text());
  const bool exclude_cache = cloud_cache_excluded(*manifest);
  auto first = collect_cloud_entries(project_folder, exclude_cache, kCloudExpandedLimit);
  if (!first) return first.error();
  // The series check gets a copy, so first stays unaltered for the final comparison.
  std::vector<CloudEntry> entries = *first;
  auto package = check_series_package_entries(project_folder, entries);
  if (!package) return package.error();
  Digest digest;
  for (const auto& entry : entries) {
    // An empty folder does not change the fingerprint, though adding one during the run still
    // fails the comparison of listings.
    if (entry.is_dir) continue;
    // Skipped only at the top of the folder, and not when the manifest names that file as its book
    // or styles file, since it then holds book content.
    if ((entry.path == "desk.json" || entry.path == "provenance.json") && manifest->book_file != entry.path &&
        manifest->styles_file != entry.path)
      continue;
    digest.feed_path(entry.path);
    auto file = resolve_listed_file(project_folder, entry.path);
    if (!file) return file.error();
    if (entry.path == "manifest.json") {
      auto canonical = manifest_digest(*file);
      if (!canonical) return canonical.error();
      digest.feed(*canonical);
    } else {
      // Only path and content are fed, never the modified time, so a copy of the book with new
      // timestamps keeps its fingerprint.
      auto file_hash = hash_file_sha256_hex(*file);
      if (!file_hash) return file_hash.error();
      digest.feed(*file_hash);
    }
  }
  // The series membership and World count as the archive would carry them.
  if (*package) {
    for (const auto& [name, source] : **package) {
      digest.feed_path(series_archive_path(**package, name));
      digest.feed(cloud_series::series_source_digest(source));
    }
  }
  // Here modified times do count: a file rewritten at the same size after it was hashed makes the
  // listings differ.
  auto second = collect_cloud_entries(project_folder, exclude_cache, kCloudExpandedLimit);
  if (!second) return second.error();
  if (*second != *first)
    return make_local_cloud_error("Local files changed while checking this book. Try again.");
  return hex(digest.raw());
}

}  // namespace sorvel::persistence::cloud_archive
