// Debian's Romanian Hunspell dictionary (hunspell-ro), carried in the program's read-only data
// byte for byte. The paths come from the build (src/spelling/CMakeLists.txt).
#include "src/spelling/romanian_dictionary_data.hpp"

__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    "sorvel_romanian_aff_begin:\n"
    ".incbin \"" SORVEL_ROMANIAN_AFF
    "\"\n"
    "sorvel_romanian_aff_end:\n"
    ".balign 16\n"
    "sorvel_romanian_dic_begin:\n"
    ".incbin \"" SORVEL_ROMANIAN_DIC
    "\"\n"
    "sorvel_romanian_dic_end:\n"
    ".previous\n");

extern "C" const char sorvel_romanian_aff_begin[];
extern "C" const char sorvel_romanian_aff_end[];
extern "C" const char sorvel_romanian_dic_begin[];
extern "C" const char sorvel_romanian_dic_end[];

namespace sorvel::spelling {

std::string_view romanian_affix_text() {
  return {sorvel_romanian_aff_begin,
          static_cast<std::size_t>(sorvel_romanian_aff_end - sorvel_romanian_aff_begin)};
}

std::string_view romanian_word_list_text() {
  return {sorvel_romanian_dic_begin,
          static_cast<std::size_t>(sorvel_romanian_dic_end - sorvel_romanian_dic_begin)};
}

}  // namespace sorvel::spelling
