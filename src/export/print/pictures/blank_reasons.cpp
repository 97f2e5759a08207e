/*
 * Builds the words that follow a picture's name in the print risks, so each begins in the middle
 * of a sentence. Sizes quoted in them come from the limit constants, so the words change along
 * with the limits.
 */
#include "src/export/print/pictures/blank_reasons.hpp"

#include "src/export/print/pictures/picture_decoding.hpp"
#include "src/export/world_reader/images/picture_conversion.hpp"

namespace sorvel::print {

std::string unreadable_picture_words() {
  return "its file cannot be read as a picture, so its place prints blank. Save it again as PNG or JPEG and "
         "place it again";
}

std::string missing_picture_file_words() {
  return "the picture's file is missing from the book, so its place prints blank. Place the picture again";
}

std::string unknown_picture_words() {
  return "the book has no such picture, so its place prints blank. Place the picture again";
}

// Whole-number division drops the remainder: a limit of 64,500,000 pixels would read as 64
// megapixels.
std::string too_large_to_print(std::uint32_t width, std::uint32_t height) {
  return "is too large to print: " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
         " pixels (at most " + std::to_string(kMaxPicturePixels / 1'000'000) +
         " megapixels). Scale it down and place it again";
}

// Compares the whole message with each known refusal, so the decoder must return these constants
// unaltered; one with details added would get the general words.
std::string decoder_refusal_words(const std::string& decoder_error) {
  if (decoder_error == kSvgRefersOutside)
    return "its drawing refers to files outside itself, or cannot be read, so its place prints blank. Save "
           "it "
           "again as PNG and place it again";
  if (decoder_error == kSvgFileTooLarge)
    return "its drawing's file is too large to draw (more than " +
           std::to_string(exporting::world_reader::art::kSvgPictureBytes / 1'000'000) +
           " MB), so its place prints blank. Save it again as PNG and place it again";
  if (decoder_error == kSvgMismatchedFilter)
    return "its drawing has a convolution filter whose kernel does not hold as many numbers as its order "
           "asks, so its place prints blank. Mend the filter, or save it again as PNG, and place it again";
  if (decoder_error == kSvgTooCostly)
    return "its drawing is too costly to draw, so its place prints blank. Save it again as PNG and place it "
           "again";
  // Any other message, an empty one included, gets the general words.
  return unreadable_picture_words();
}

}  // namespace sorvel::print
