// The optional local language model "~/.sorvel/models/qwen2.5-3b-instruct-q4_k_m.gguf": its
// status, a resumable download and its deletion. Nothing in the program loads the model.
//
// A download counts as finished only when the file's size is the one the server announced: a
// body of unknown length could have been cut off anywhere, so it stays the partial file and the
// next download resumes it. The SHA-256 digest of a finished file is written beside it and
// reported as it is; the program has no expected digest of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "json/result.hpp"

namespace sorvel::ai_runtime {

inline constexpr const char* kModelFileName = "qwen2.5-3b-instruct-q4_k_m.gguf";
inline constexpr const char* kModelPath =
    "/Qwen/Qwen2.5-3B-Instruct-GGUF/resolve/main/qwen2.5-3b-instruct-q4_k_m.gguf";

struct AiModelStatus {
  bool present = false;
  std::string path;
  std::uint64_t bytes = 0;
  std::uint64_t partial_bytes = 0;
  std::optional<std::string> expected_sha;
  std::optional<std::string> actual_sha;
  bool sha_verified = false;
  bool operator==(const AiModelStatus&) const = default;
};
SORVEL_JSON_RECORD(AiModelStatus);

// The payload of "ai-model-download-progress".
struct AiModelDownloadProgress {
  std::uint64_t downloaded_bytes = 0;
  std::optional<std::uint64_t> total_bytes;
  bool operator==(const AiModelDownloadProgress&) const = default;
};
SORVEL_JSON_RECORD(AiModelDownloadProgress);

struct ModelSource {
  std::string host;  // scheme and host, e.g. https://huggingface.co
  std::string ca_file;
};

// "Could not determine your home directory." when there is no home folder.
Result<std::filesystem::path> models_folder();
AiModelStatus model_file_status(const std::filesystem::path& folder);

// The payload of "ai-model-download-progress": downloaded bytes and the total when known.
using DownloadProgress = std::function<void(std::uint64_t downloaded, std::optional<std::uint64_t> total)>;

// The last progress step sent by one download; empty before its first event.
struct DownloadProgressSteps {
  std::optional<std::uint64_t> last;
};
void emit_download_progress(DownloadProgressSteps& steps, const DownloadProgress& sink, std::uint64_t downloaded,
                            std::optional<std::uint64_t> total);

Result<AiModelStatus> download_model_file(const std::filesystem::path& folder, const ModelSource& source,
                                          const DownloadProgress& progress);
Result<AiModelStatus> delete_model_files(const std::filesystem::path& folder);

// One download at a time across the process.
bool claim_model_download();
void release_model_download();

std::string sha256_file_hex(const std::filesystem::path& path, std::string* error);

}  // namespace sorvel::ai_runtime
