// sorvel_asset_pack --input DIR --output TABLE.cpp --blob DATA.bin --name FUNCTION
//
// Packs every file below DIR into one blob of Brotli streams (window 22) and writes a C++
// source that embeds the blob (.incbin) and defines the constant FrontEndAssets record:
// the CHD perfect-hash map of files, the SHA-256 digests of the scripts, and the map of
// pages to the digests of their own inline code (none: our pages carry no inline code).
// The output depends only on the input files, so builds are reproducible.
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "src/appconfig/perfect_hash.hpp"

namespace fs = std::filesystem;
using sorvel::appconfig::build_perfect_hash;
using sorvel::appconfig::PerfectHashBuild;

namespace {

struct Entry {
  std::string key;
  std::string stored;
  std::size_t offset = 0;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  if (!in && !in.eof()) throw std::runtime_error("cannot read " + path.string());
  return out.str();
}

// An empty file through the streaming encoder: the one-shot call writes its fixed empty stream,
// whose header names a 64 KiB window instead of the 4 MiB one every stored file announces.
std::string compress_empty() {
  BrotliEncoderState* encoder = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
  if (!encoder) throw std::runtime_error("Brotli compression failed");
  BrotliEncoderSetParameter(encoder, BROTLI_PARAM_QUALITY, 9);
  BrotliEncoderSetParameter(encoder, BROTLI_PARAM_LGWIN, 22);
  uint8_t buffer[16];
  size_t avail_in = 0, avail_out = sizeof buffer;
  const uint8_t* next_in = nullptr;
  uint8_t* next_out = buffer;
  const bool ok = BrotliEncoderCompressStream(encoder, BROTLI_OPERATION_FINISH, &avail_in, &next_in, &avail_out,
                                              &next_out, nullptr) &&
                  BrotliEncoderIsFinished(encoder);
  BrotliEncoderDestroyInstance(encoder);
  if (!ok) throw std::runtime_error("Brotli compression failed");
  return std::string(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
}

std::string compress(const std::string& data) {
  if (data.empty()) return compress_empty();
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  // Quality 9 keeps the build fast; incompressible stretches become uncompressed meta-blocks.
  if (!BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("Brotli compression failed");
  out.resize(size);
  return out;
}

std::string sha256_source(const std::string& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  unsigned char b64[64] = {};
  EVP_EncodeBlock(b64, digest, sizeof digest);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

std::string literal(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ends_with(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The digests of the code written inside a page: each script element without a `src`, its text
// with line ends normalised as the HTML parser does (CR LF and a lone CR become LF). Style
// elements get none: a hash in `style-src` would switch off its 'unsafe-inline'.
std::vector<std::string> inline_script_digests(const std::string& page) {
  std::vector<std::string> sources;
  const std::string text = lower(page);
  std::size_t at = 0;
  while ((at = text.find("<script", at)) != std::string::npos) {
    const std::size_t tag_end = text.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::string tag = text.substr(at, tag_end - at);
    const std::size_t close = text.find("</script", tag_end);
    if (close == std::string::npos) break;
    const char after = tag.size() > 7 ? tag[7] : ' ';
    const bool element = after == ' ' || after == '\t' || after == '\n' || after == '\r' || after == '/' ||
                         tag.size() == 7;
    if (element && tag.find(" src") == std::string::npos && tag.find("\tsrc") == std::string::npos &&
        tag.find("\nsrc") == std::string::npos) {
      std::string code;
      const std::string raw = page.substr(tag_end + 1, close - tag_end - 1);
      for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
          code += '\n';
          if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else {
          code += raw[i];
        }
      }
      sources.push_back(sha256_source(code));
    }
    at = close + 8;
  }
  return sources;
}

std::string pairs_array(const char* name, const PerfectHashBuild& ph) {
  std::ostringstream out;
  if (ph.displacements.empty()) return "";
  out << "constexpr Displacement " << name << "[] = {";
  for (const auto& d : ph.displacements) out << "{" << d.d1 << "u, " << d.d2 << "u}, ";
  out << "};\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, blob, name;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--input")
      input = argv[i + 1];
    else if (flag == "--output")
      output = argv[i + 1];
    else if (flag == "--blob")
      blob = argv[i + 1];
    else if (flag == "--name")
      name = argv[i + 1];
  }
  if (input.empty() || output.empty() || blob.empty() || name.empty()) {
    std::cerr << "usage: sorvel_asset_pack --input DIR --output TABLE.cpp --blob DATA.bin --name FUNCTION\n";
    return 2;
  }
  try {
    std::vector<Entry> entries;
    std::vector<std::pair<std::string, std::string>> script_digests;  // key, source
    std::vector<std::string> pages;
    std::map<std::string, std::vector<std::string>> page_scripts;  // page key -> its inline scripts' sources
    for (const auto& item : fs::recursive_directory_iterator(input)) {
      if (!item.is_regular_file()) continue;
      const std::string key = "/" + fs::relative(item.path(), input).generic_string();
      const std::string data = read_file(item.path());
      if (ends_with(key, ".js") || ends_with(key, ".mjs"))
        script_digests.emplace_back(key, sha256_source(data));
      if (ends_with(key, ".html")) {
        pages.push_back(key);
        page_scripts[key] = inline_script_digests(data);
      }
      entries.push_back({key, compress(data), 0});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::sort(pages.begin(), pages.end());
    std::stable_sort(script_digests.begin(), script_digests.end(), [](const auto& a, const auto& b) {
      const auto la = lower(a.first), lb = lower(b.first);
      return la != lb ? la < lb : a.first < b.first;
    });

    std::vector<std::string> keys;
    for (const Entry& e : entries) keys.push_back(e.key);
    const PerfectHashBuild files = build_perfect_hash(keys, 0x536f7276656c0001ULL);
    const PerfectHashBuild page_map = build_perfect_hash(pages, 0x536f7276656c0002ULL);

    // Blob in slot order, each stream 16-byte aligned.
    std::vector<std::size_t> by_slot(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) by_slot[files.slot_of[i]] = i;
    std::string data;
    for (std::size_t i : by_slot) {
      while (data.size() % 16) data += '\0';
      entries[i].offset = data.size();
      data += entries[i].stored;
    }
    if (data.empty()) data.push_back('\0');
    {
      std::ofstream out(blob, std::ios::binary);
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
      if (!out) throw std::runtime_error("cannot write " + blob);
    }

    const std::string symbol = "sorvel_front_end_blob_" + name;
    std::ostringstream cpp;
    cpp << "// Generated by sorvel_asset_pack from the front-end build folder. Do not edit.\n"
        << "#include \"src/appconfig/front_end_assets.hpp\"\n\n"
        << "__asm__(\".section .rodata." << symbol << ",\\\"a\\\",@progbits\\n\"\n"
        << "        \".balign 16\\n.globl " << symbol << "\\n.type " << symbol << ", @object\\n\"\n"
        << "        \"" << symbol << ":\\n.incbin \\\"" << fs::absolute(blob).string() << "\\\"\\n\"\n"
        << "        \".size " << symbol << ", " << data.size() << "\\n.previous\\n\"\n"
        << "        \"# blob digest " << sha256_source(data) << "\\n\");\n"
        << "extern \"C\" const unsigned char " << symbol << "[" << data.size() << "];\n\n"
        << "namespace {\nusing namespace sorvel::appconfig;\n"
        << pairs_array("kFilePairs", files);
    if (!entries.empty()) {
      cpp << "const AssetSlot kFileSlots[] = {\n";
      for (std::size_t i : by_slot)
        cpp << "    {" << literal(entries[i].key) << ", " << symbol << " + " << entries[i].offset << ", "
            << entries[i].stored.size() << "},\n";
      cpp << "};\n";
    }
    if (!script_digests.empty()) {
      cpp << "constexpr CspDigest kGlobalDigests[] = {\n";
      for (const auto& [key, source] : script_digests)
        cpp << "    {CspDigest::Kind::script, " << literal(source) << "},  // " << key << "\n";
      cpp << "};\n";
    }
    cpp << pairs_array("kPagePairs", page_map);
    if (!pages.empty()) {
      std::vector<std::string> page_by_slot(pages.size());
      for (std::size_t i = 0; i < pages.size(); ++i) page_by_slot[page_map.slot_of[i]] = pages[i];
      for (std::size_t i = 0; i < page_by_slot.size(); ++i) {
        const auto& sources = page_scripts[page_by_slot[i]];
        if (sources.empty()) continue;
        cpp << "constexpr CspDigest kPageDigests" << i << "[] = {\n";
        for (const auto& source : sources) cpp << "    {CspDigest::Kind::script, " << literal(source) << "},\n";
        cpp << "};\n";
      }
      cpp << "const PageDigestsSlot kPageSlots[] = {\n";
      for (std::size_t i = 0; i < page_by_slot.size(); ++i)
        cpp << "    {" << literal(page_by_slot[i]) << ", "
            << (page_scripts[page_by_slot[i]].empty() ? std::string("{}") : "kPageDigests" + std::to_string(i))
            << "},\n";
      cpp << "};\n";
    }
    cpp << "const FrontEndAssets kAssets{\n"
        << "    {" << files.hash_key << "ull, " << (files.displacements.empty() ? "{}" : "kFilePairs") << ", "
        << (entries.empty() ? "{}" : "kFileSlots") << "},\n"
        << "    " << (script_digests.empty() ? "{}" : "kGlobalDigests") << ",\n"
        << "    {" << page_map.hash_key << "ull, " << (page_map.displacements.empty() ? "{}" : "kPagePairs")
        << ", " << (pages.empty() ? "{}" : "kPageSlots") << "},\n"
        << "};\n}  // namespace\n\n"
        << "const sorvel::appconfig::FrontEndAssets& " << name << "() { return kAssets; }\n";
    const std::string text = cpp.str();
    {
      std::ofstream out(output, std::ios::binary);
      out << cpp.str();
      if (!out) throw std::runtime_error("cannot write " + output);
    }
    std::cout << "sorvel_asset_pack: " << entries.size() << " files, " << script_digests.size()
              << " scripts, " << pages.size() << " pages, " << data.size() << " stored bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "sorvel_asset_pack: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
