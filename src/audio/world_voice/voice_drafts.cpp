/*
 * Finds, rebuilds and archives recordings that were left as folders of PCM checkpoints beside a
 * take.json manifest. open_voice_draft is the common gate: listing, recovery and archiving each go
 * through it, so they agree on identity, owner, version and an unbroken checkpoint sequence. It
 * checks names only; the contents are examined by the listing through file metadata and by
 * recovery through reading the bytes. Audio is treated as 16-bit mono, which is why sizes must be
 * even and two bytes make one sample.
 */
#include "src/audio/world_voice/voice_drafts.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "json/record.hpp"
#include "src/audio/world_voice/voice_recording.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/files/writes/wav_pcm16.hpp"

namespace sorvel::audio {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kManifestLimit = 65'536;
constexpr std::size_t kMaxCheckpoints = 4096;

Result<model::Manifest> read_manifest(const fs::path& folder) {
  if (auto local = require_local_folder(folder); !local) return std::move(local).take_error();
  auto bytes = read_local_recording_file(folder / "take.json", kManifestLimit);
  if (!bytes) return std::move(bytes).take_error();
  auto manifest = json::read_text<model::Manifest>(*bytes);
  if (!manifest) return make_error("The recording recovery metadata cannot be read: " + manifest.error());
  return manifest;
}

}  // namespace

Result<OpenedVoiceDraft> open_voice_draft(const fs::path& drafts, const std::string& take_id,
                                          const model::VoiceOwner& owner) {
  // The identity becomes a folder name and is compared with the manifest's, so only the canonical
  // spelling is accepted.
  const auto canonical = persistence::canonical_uuid(take_id);
  if (!canonical || *canonical != take_id) return make_error("Invalid recording identity.");
  if (auto local = require_local_folder(drafts); !local) return std::move(local).take_error();
  const fs::path folder = drafts / take_id;
  auto manifest = read_manifest(folder);
  if (!manifest) return std::move(manifest).take_error();
  // The rate range also protects later arithmetic: listing and recovery divide by the rate, which
  // can no longer be 0.
  if (manifest->version != 1 || manifest->id != take_id || !(manifest->owner == owner) ||
      manifest->sample_rate < 8000 || manifest->sample_rate > 192000)
    return make_error("This take belongs to another entry or requires a newer Sorvel version.");
  auto entries = persistence::list_folder(folder);
  if (!entries) return std::move(entries).take_error();
  std::vector<std::string> names;
  for (const auto& entry : *entries)
    if (entry.name.size() >= 4 && entry.name.compare(entry.name.size() - 4, 4, ".pcm") == 0)
      names.push_back(entry.name);
  if (names.size() > kMaxCheckpoints) return make_error("This recovery contains too many checkpoints.");
  // Folder order is not relied on. Sorting lets each name be compared with the one expected at its
  // position, so the names must sort in index order.
  std::sort(names.begin(), names.end());
  OpenedVoiceDraft opened{folder, std::move(*manifest), {}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Checkpoints must run from 0 without a gap. If those for 0, 1 and 3 exist, the third name is
    // compared with checkpoint_name(2) and the draft is refused, rather than joined with a piece
    // missing.
    if (names[i] != checkpoint_name(i))
      return make_error("A recording checkpoint is missing. Keep the recovery files for repair.");
    opened.checkpoints.push_back(folder / names[i]);
  }
  return opened;
}

Result<model::VoiceDraftListing> list_voice_drafts(const fs::path& drafts, const model::VoiceOwner& owner) {
  model::VoiceDraftListing listing;
  auto meta = persistence::link_metadata(drafts);
  // A drafts folder that is absent or cannot be examined gives an empty listing, not an error.
  if (!meta || !*meta) return listing;
  if (auto local = require_local_folder(drafts); !local) return std::move(local).take_error();
  auto entries = persistence::list_folder(drafts);
  if (!entries) return std::move(entries).take_error();
  for (const auto& entry : *entries) {
    // Other entries are passed over uncounted, among them the "archived" folder, which keeps
    // archived takes out of the listing.
    if (!persistence::is_uuid(entry.name)) continue;
    auto manifest = read_manifest(drafts / entry.name);
    // Without a manifest the owner is unknown, so an unreadable take counts in the listing of
    // whichever owner asks.
    if (!manifest) {
      ++listing.unreadable;
      continue;
    }
    if (!(manifest->owner == owner)) continue;
    auto opened = open_voice_draft(drafts, entry.name, owner);
    if (!opened) {
      ++listing.unreadable;
      continue;
    }
    // Begins with the 44 bytes of the WAV header, so the listed size equals the one recovery
    // reports.
    std::uint64_t sum = 44;
    bool sound = true;
    for (const auto& path : opened->checkpoints) {
      auto file = persistence::link_metadata(path);
      if (!file || !*file || !S_ISREG((*file)->st_mode) || (*file)->st_size < 1 ||
          std::uint64_t((*file)->st_size) > kVoiceTakeMaxBytes || (*file)->st_size % 2 != 0) {
        sound = false;
        break;
      }
      sum += std::uint64_t((*file)->st_size);
      if (sum > kVoiceTakeMaxBytes) {
        sound = false;
        break;
      }
    }
    if (!sound) {
      ++listing.unreadable;
      continue;
    }
    const std::uint64_t rate = opened->manifest.sample_rate;
    // Bytes × 500 is samples × 1000, as a sample has two bytes; adding rate - 1 rounds up. At
    // 48,000 Hz, 96,000 bytes give 1000 ms and a single sample gives 1 ms.
    const std::uint64_t duration = ((sum - 44) * 500 + rate - 1) / rate;
    if (duration > 3'600'000) {
      ++listing.unreadable;
      continue;
    }
    // Accepted checkpoints hold at least one sample and so last at least 1 ms; zero means there
    // are none yet, which is not counted as unreadable.
    if (duration == 0) continue;
    listing.drafts.push_back({entry.name, opened->manifest.created_at, std::uint32_t(duration), sum});
  }
  // Highest created_at first; equal values keep the order in which the folder was listed.
  std::stable_sort(listing.drafts.begin(), listing.drafts.end(),
                   [](const auto& a, const auto& b) { return a.created_at > b.created_at; });
  return listing;
}

Result<VoiceDraftAudio> recover_voice_draft_audio(const fs::path& drafts, const std::string& take_id,
                                                  const model::VoiceOwner& owner) {
  auto opened = open_voice_draft(drafts, take_id, owner);
  if (!opened) return std::move(opened).take_error();
  std::string pcm;
  for (const auto& path : opened->checkpoints) {
    // Each read may use only what is left of the total: after 60,000,000 bytes, 7,108,820 remain.
    // The comparison keeps the unsigned subtraction from wrapping. The total is 64 MiB less the
    // 44-byte header.
    const std::uint64_t limit = pcm.size() < 67'108'820 ? 67'108'820 - pcm.size() : 0;
    auto bytes = read_local_recording_file(path, limit);
    if (!bytes) return std::move(bytes).take_error();
    if (bytes->empty() || bytes->size() % 2 != 0) return make_error("A recording checkpoint is damaged.");
    pcm += *bytes;
  }
  if (pcm.empty()) return make_error("No audio has been checkpointed yet.");
  const std::uint64_t rate = opened->manifest.sample_rate;
  // One hour of samples. At 8,000 Hz this is 57,600,000 bytes and is reached before the byte
  // limit; at 48,000 Hz the byte limit comes first, after about 699 seconds.
  if (pcm.size() / 2 > rate * 3600) return make_error("The recording exceeds its recovery limit.");
  VoiceDraftAudio audio;
  audio.id = take_id;
  audio.created_at = opened->manifest.created_at;
  audio.bytes = 44 + pcm.size();
  audio.duration_ms = std::uint32_t((pcm.size() / 2 * 1000 + rate - 1) / rate);
  audio.wav = persistence::wav_header_16_mono(std::uint32_t(rate), pcm.size() / 2) + pcm;
  return audio;
}

Result<void> archive_voice_draft(const fs::path& drafts, const std::string& take_id,
                                 const model::VoiceOwner& owner) {
  // Opening first means a take that fails the gate stays where it is; the checkpoints' contents
  // are not read.
  auto opened = open_voice_draft(drafts, take_id, owner);
  if (!opened) return std::move(opened).take_error();
  const fs::path archive = drafts / "archived";
  if (auto made = ensure_recording_folder(archive); !made) return made;
  const fs::path target = archive / take_id;
  // A target that cannot be examined is left to the move, which then names its own error.
  if (auto meta = persistence::link_metadata(target); meta && *meta)
    return make_error("This recovery already has an archived copy.");
  // Moves the folder as a whole, manifest and checkpoints together. errno is read straight after
  // the failure, before another call can change it.
  if (persistence::rename_without_replacing(opened->folder, target) != 0)
    return make_error(voice_recording_error_to_string(errno));
  return {};
}

}  // namespace sorvel::audio
