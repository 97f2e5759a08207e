/*
 * Turns a project name into a folder name and looks for a name whose folder is still free. The
 * free-name search tests each candidate through the taken check, which derives the folder name
 * itself, so two different names that reduce to the same folder name count as a clash. Nothing is
 * reserved or created here, so an answer holds only for the moment of the lookup.
 */
#include "src/persistence/projects/project_names.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence {
namespace {

// Combining marks are neither letters nor numbers, so after decomposition an accent becomes its
// own "_": "é" turns into "e_".
bool kept(UChar32 c) {
  if (c == ' ' || c == '-' || c == '_') return true;
  const int32_t mask = U_GET_GC_MASK(c);
  return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

bool is_reserved_device_name(std::string_view name) {
  static constexpr std::array<std::string_view, 22> kReserved = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  for (std::string_view reserved : kReserved) {
    if (equals_ignoring_ascii_case(name, reserved)) return true;
  }
  return false;
}

}  // namespace

std::string project_folder_name(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
  if (U_SUCCESS(status)) {
    icu::UnicodeString decomposed = nfd->normalize(text, status);
    // If ICU fails, the undecomposed text goes on, which keeps the function from failing.
    if (U_SUCCESS(status)) text = decomposed;
  }

  std::u32string mapped;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    // A character outside the basic plane takes two UTF-16 units, and both must be skipped.
    i += U16_LENGTH(c);
    mapped.push_back(kept(c) ? static_cast<char32_t>(c) : U'_');
  }
  // Only spaces can be white space at the ends now; everything else became "_".
  const size_t first = mapped.find_first_not_of(U' ');
  mapped = first == std::u32string::npos ? std::u32string()
                                         : mapped.substr(first, mapped.find_last_not_of(U' ') - first + 1);
  // This must follow the trimming, or spaces at the ends would survive as "-": " My Book " gives
  // "My-Book".
  std::replace(mapped.begin(), mapped.end(), U' ', U'-');
  if (mapped.size() > 120) mapped.resize(120);

  // An empty string also gives npos, so a blank name ends here too.
  if (mapped.find_first_not_of(U"-_") == std::u32string::npos) return "Untitled";
  std::string result;
  icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(mapped.data()),
                                static_cast<int32_t>(mapped.size()))
      .toUTF8String(result);
  if (is_reserved_device_name(result)) result += "_";
  return result;
}

bool project_folder_taken(const std::filesystem::path& parent, const std::string& name) {
  // Asked through the file layer: a parent holding NUL names no folder, and the system call
  // would look at the path before the NUL.
  auto info = followed_metadata(parent / (project_folder_name(name) + ".bookproj"));
  // Only a successful lookup that finds an entry counts as taken; a failed lookup answers false.
  return info && info->has_value();
}

std::string free_project_name(const std::filesystem::path& parent, const std::string& name) {
  if (!project_folder_taken(parent, name)) return name;
  for (int n = 2; n <= 99; ++n) {
    // The number passes through the same mapping, so "Novel" tries "Novel-2.bookproj" first.
    std::string candidate = name + " " + std::to_string(n);
    if (!project_folder_taken(parent, candidate)) return candidate;
  }
  return name;
}

}  // namespace sorvel::persistence
