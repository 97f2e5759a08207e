// Takes of a book's narration scripts: a take made from an audio file (measured, stored as the
// script's take), the file stem of its master, and the measurement of a written master.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/narration/narration_record.hpp"
#include "src/audio/narration/decoded_audio.hpp"

namespace sorvel::audio {

// Decodes and measures the file and stores it as the script's take (the file stays where it is).
Result<model::NarrationFile> add_take_from_file(const std::filesystem::path& project,
                                                std::uint64_t script_index, const std::string& script_title,
                                                const std::filesystem::path& source);

// "chapter-01-the-storm" for index 0 and "The Storm"; "untitled" when the title slugs to nothing.
std::string master_file_stem(std::uint64_t script_index, std::string_view script_title);

// The written master decoded and measured; the samples in memory when it cannot be decoded.
Result<model::AudioMeasurement> measure_master(const std::filesystem::path& mp3,
                                               const DecodedAudio& mastered);

}  // namespace sorvel::audio
