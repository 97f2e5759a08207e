#include "src/fonts/shaping/measuring.hpp"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "src/fonts/shaping/coverage_runs.hpp"
#include "src/fonts/shaping/graphemes.hpp"

namespace sorvel::fonts {

namespace {

void shape_plain(std::vector<ShapedPiece>& pieces, const LoadedFace& face, std::span<const FacePtr> fallbacks,
                 std::string_view text, std::size_t offset, float size_pt, const ShapeOptions& options) {
  // Most text is covered by its own face: one run, no fallback walk.
  bool covered = true;
  for (std::size_t i = 0; i < text.size() && covered;) {
    char32_t c = next_code_point(text, i);
    covered = is_coverage_ignorable(c) || face.covers(c);
  }
  std::vector<CoverageRun> runs;
  if (covered || fallbacks.empty()) {
    runs.push_back({0, text.size(), 0});
  } else {
    std::vector<const LoadedFace*> faces;
    faces.reserve(fallbacks.size() + 1);
    faces.push_back(&face);
    for (const FacePtr& fallback : fallbacks) faces.push_back(fallback.get());
    runs = split_runs_by_coverage(text, faces);
  }
  for (const CoverageRun& run : runs) {
    const LoadedFace& run_face = run.face_index == 0 ? face : *fallbacks[run.face_index - 1];
    ShapedPiece piece;
    piece.begin = offset + run.begin;
    piece.end = offset + run.end;
    piece.face = &run_face;
    piece.face_index = run.face_index;
    piece.run = shape_text(run_face, text.substr(run.begin, run.end - run.begin), options);
    piece.advance_pt = units_to_points(piece.run.advance, run_face, size_pt);
    pieces.push_back(std::move(piece));
  }
}

// Widths of short texts (the words the line breaker measures again and again), by the face
// files, the size and the options. The cache holds the files' bytes, so no other file can take
// their address while an entry names them; two faces of the same file measure alike. Paragraphs
// are broken on several threads at once, so the entries are spread over shards, each under its
// own lock.
class WordWidthCache {
 public:
  static constexpr std::size_t longest_text = 64;

  std::optional<float> find(const std::string& key) {
    Shard& shard = shard_of(key);
    std::lock_guard lock(shard.mutex);
    auto found = shard.widths.find(key);
    if (found == shard.widths.end()) return std::nullopt;
    return found->second;
  }
  void store(std::string key, float width, const LoadedFace& face, std::span<const FacePtr> fallbacks) {
    Shard& shard = shard_of(key);
    std::lock_guard lock(shard.mutex);
    if (shard.widths.size() >= most_entries / shard_count) {
      shard.widths.clear();
      shard.files.clear();
    }
    shard.files.emplace(face.bytes().get(), face.bytes());
    for (const FacePtr& fallback : fallbacks)
      if (fallback) shard.files.emplace(fallback->bytes().get(), fallback->bytes());
    shard.widths.emplace(std::move(key), width);
  }

 private:
  static constexpr std::size_t shard_count = 16;
  static constexpr std::size_t most_entries = 200'000;
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, float> widths;
    std::unordered_map<const std::string*, FontBytes> files;
  };
  // By the key's last bytes (the word's end) and its length: cheaper than hashing it twice.
  Shard& shard_of(const std::string& key) {
    std::size_t mix = key.size();
    for (std::size_t i = key.size() > 8 ? key.size() - 8 : 0; i < key.size(); ++i)
      mix = mix * 31 + static_cast<unsigned char>(key[i]);
    return shards_[mix % shard_count];
  }
  Shard shards_[shard_count];
};

WordWidthCache& word_widths() {
  static WordWidthCache cache;
  return cache;
}

template <class T>
void append_raw(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void write_width_key(std::string& key, const LoadedFace& face, std::span<const FacePtr> fallbacks,
                     std::string_view text, float size_pt, bool small_caps, unsigned figure_flags) {
  key.clear();
  append_raw(key, face.bytes().get());
  append_raw(key, face.index());
  for (const FacePtr& fallback : fallbacks) {
    append_raw(key, fallback ? fallback->bytes().get() : nullptr);
    append_raw(key, fallback ? fallback->index() : 0u);
  }
  append_raw(key, size_pt);
  append_raw(key, static_cast<unsigned>(small_caps) | (figure_flags << 1));
  key.append(text);
}

}  // namespace

std::vector<ShapedPiece> shape_pieces(const LoadedFace& face, std::span<const FacePtr> fallbacks,
                                      std::string_view text, float size_pt, const ShapeOptions& options) {
  std::vector<ShapedPiece> pieces;
  for (const EmojiRun& run : split_emoji_runs(text)) {
    if (run.emoji) {
      ShapedPiece piece;
      piece.begin = run.begin;
      piece.end = run.end;
      piece.advance_pt = run.emoji->advance_em * size_pt;
      piece.emoji = run.emoji;
      pieces.push_back(std::move(piece));
    } else {
      shape_plain(pieces, face, fallbacks, text.substr(run.begin, run.end - run.begin), run.begin, size_pt,
                  options);
    }
  }
  return pieces;
}

float measure_shaped_text(const LoadedFace& face, std::span<const FacePtr> fallbacks, std::string_view text,
                          float size_pt, bool small_caps, unsigned figure_flags) {
  const bool cached = text.size() <= WordWidthCache::longest_text && face.bytes();
  // Written into this thread's own buffer: a look-up that finds its width allocates nothing.
  thread_local std::string key;
  if (cached) {
    write_width_key(key, face, fallbacks, text, size_pt, small_caps, figure_flags);
    if (auto width = word_widths().find(key)) return *width;
  }
  float width_pt = 0;
  for (const ShapedPiece& piece : shape_pieces(face, fallbacks, text, size_pt, {small_caps, figure_flags}))
    width_pt += piece.advance_pt;
  const float width = width_pt * kMmPerPoint;
  if (cached) word_widths().store(key, width, face, fallbacks);
  return width;
}

}  // namespace sorvel::fonts
