// Why a placed picture's place prints blank, in the words the print risks show after the
// picture's name: each says what is wrong and what to do.
#pragma once

#include <cstdint>
#include <string>

namespace sorvel::print {

// Its file is there but is no picture print can read.
std::string unreadable_picture_words();
// The book names a picture whose file is not in its assets folder.
std::string missing_picture_file_words();
// The book places a picture that is not among its pictures.
std::string unknown_picture_words();
// "is too large to print: W × H pixels (at most 64 megapixels). Scale it down and place it again"
std::string too_large_to_print(std::uint32_t width, std::uint32_t height);
// The words for one of the print decoder's refusals.
std::string decoder_refusal_words(const std::string& decoder_error);

}  // namespace sorvel::print
