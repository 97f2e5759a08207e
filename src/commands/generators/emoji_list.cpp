// Build-time generator: turns Unicode's emoji test data into the program's embedded
// emoji list, one "SEQUENCE<TAB>NAME" line each, ended by CR LF, in the data's order.
// Kept: fully and minimally qualified emoji, and unqualified forms of sequences of more
// than one character. Left out: components by themselves (skin tones, hair styles) and
// single characters that need variation selector 16 to be an emoji.
//
// usage: emoji_list EMOJI_TEST_TXT OUTPUT_CPP
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void append_utf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t");
  auto e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: emoji_list EMOJI_TEST_TXT OUTPUT_CPP\n");
    return 2;
  }
  const std::string name_space = "sorvel::fonts";
  const std::string variable = "embedded_emoji_list";
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "emoji_list: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string list;
  std::size_t lines = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto semicolon = line.find(';');
    auto hash = line.find('#', semicolon == std::string::npos ? 0 : semicolon);
    if (semicolon == std::string::npos || hash == std::string::npos) continue;
    std::istringstream points(line.substr(0, semicolon));
    std::vector<unsigned long> cps;
    std::string hex;
    while (points >> hex) cps.push_back(std::stoul(hex, nullptr, 16));
    std::string status = trim(line.substr(semicolon + 1, hash - semicolon - 1));
    if (status == "component" || (status == "unqualified" && cps.size() == 1)) continue;
    // "# 😀 E1.0 grinning face": the name follows the emoji and its version.
    std::string comment = line.substr(hash + 1);
    auto version = comment.find(" E");
    while (version != std::string::npos &&
           !(version + 2 < comment.size() && comment[version + 2] >= '0' && comment[version + 2] <= '9')) {
      version = comment.find(" E", version + 1);
    }
    if (version == std::string::npos) continue;
    auto name_start = comment.find(' ', version + 2);
    if (name_start == std::string::npos) continue;
    for (auto cp : cps) append_utf8(list, cp);
    list += '\t';
    list += trim(comment.substr(name_start + 1));
    list += "\r\n";
    ++lines;
  }

  std::ofstream out(argv[2], std::ios::binary);
  out << "// Generated from Unicode's emoji test data; do not edit.\n"
         "#include <string_view>\n"
         "namespace "
      << name_space << " {\n// " << lines << " lines.\nextern const std::string_view " << variable << ";\n"
      << "constexpr char emoji_list_text[] =\n\"";
  std::size_t column = 0;
  for (unsigned char c : list) {
    if (column > 100) {
      out << "\"\n\"";
      column = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out << static_cast<char>(c);
      column += 1;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out << escaped;
      column += 4;
    }
  }
  out << "\";\nconst std::string_view " << variable << "(emoji_list_text, sizeof emoji_list_text - 1);\n}\n";
  return out ? 0 : 1;
}
