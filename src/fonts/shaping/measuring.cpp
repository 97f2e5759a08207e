#include "src/fonts/shaping/measuring.hpp"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "model/story/utf.hpp"
#include "src/fonts/shaping/coverage_runs.hpp"
#include "src/fonts/shaping/graphemes.hpp"
#include "src/fonts/shaping/short_text_hash.hpp"

namespace sorvel::fonts {

namespace {

void shape_plain(std::vector<ShapedPiece>& pieces, const LoadedFace& face, std::span<const FacePtr> fallbacks,
                 std::string_view text, std::size_t offset, float size_pt, const ShapeOptions& options) {
  // Most text is covered by its own face: one run, no fallback walk.
  bool covered = true;
  for (std::size_t i = 0; i < text.size() && covered;) {
    char32_t c = model::utf::next(text, i);
    covered = is_coverage_ignorable(c) || face_covers_char(face, c);
  }
  std::vector<CoverageRun> runs;
  if (covered || fallbacks.empty()) {
    runs.push_back({0, text.size(), 0});
  } else {
    runs = split_runs_by_coverage(text, face, fallbacks);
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
    piece.spells_text = spells_text_directly(piece.run, text.substr(run.begin, run.end - run.begin));
    pieces.push_back(std::move(piece));
  }
}

// Widths of short texts (the words the line breaker measures again and again), by the face
// files, the size and the options (the context) and the text. A context is named by a small
// number, so that an entry's key is that number and the word itself, which fits in the string's
// own buffer: a look-up hashes and compares the word alone and follows no pointer out of the
// entry. The cache holds the files' bytes of every context, so no other file can take their
// address while a context names them; two faces of the same file measure alike. Paragraphs are
// broken on several threads at once, so the entries are spread over shards, each under its own
// lock; the contexts have a lock of their own, and every thread keeps the last few it used.
class WordWidthCache {
 public:
  static constexpr std::size_t longest_text = 64;

  // A context's number, and the generation it belongs to: numbers are given again once the
  // cache is emptied, and an answer for an older generation is neither found nor kept.
  struct Context {
    std::uint32_t id = 0;
    std::uint64_t generation = 0;
  };

  // The context of a measurement: the face files, the size and the options. A thread keeps
  // the last few it used, told by the faces' files and indices themselves, so that most calls
  // neither write nor compare a key; the cache holds those files, so their addresses name them.
  Context context_of(const LoadedFace& face, std::span<const FacePtr> fallbacks, float size_pt,
                     unsigned options) {
    struct Remembered {
      const WordWidthCache* cache = nullptr;
      const std::string* file = nullptr;
      unsigned index = 0;
      std::uint32_t size_bits = 0;
      unsigned options = 0;
      std::vector<std::pair<const std::string*, unsigned>> fallbacks;
      Context context;

      bool names(const LoadedFace& face, std::span<const FacePtr> others, std::uint32_t size,
                 unsigned opts) const {
        if (file != face.bytes().get() || index != face.index() || size_bits != size || options != opts ||
            fallbacks.size() != others.size())
          return false;
        for (std::size_t i = 0; i < others.size(); ++i) {
          const FacePtr& other = others[i];
          if (fallbacks[i].first != (other ? other->bytes().get() : nullptr) ||
              fallbacks[i].second != (other ? other->index() : 0u))
            return false;
        }
        return true;
      }
    };
    thread_local Remembered remembered[4];
    thread_local std::size_t last_slot = 0;
    const std::uint32_t size_bits = std::bit_cast<std::uint32_t>(size_pt);
    const std::uint64_t now = generation_.load(std::memory_order_acquire);
    for (std::size_t k = 0; k < std::size(remembered); ++k) {
      const Remembered& r = remembered[(last_slot + k) % std::size(remembered)];
      if (r.cache == this && r.context.generation == now && r.names(face, fallbacks, size_bits, options))
        return r.context;
    }
    // Written into this thread's own buffer: a context found allocates nothing.
    thread_local std::string key;
    write_key(key, face, fallbacks, size_pt, options);
    Context context;
    {
      std::lock_guard lock(contexts_mutex_);
      context.generation = generation_.load(std::memory_order_relaxed);
      auto found = context_ids_.find(key);
      if (found == context_ids_.end()) {
        found = context_ids_.emplace(key, static_cast<std::uint32_t>(context_ids_.size())).first;
        context_files_.emplace(face.bytes().get(), face.bytes());
        for (const FacePtr& fallback : fallbacks)
          if (fallback) context_files_.emplace(fallback->bytes().get(), fallback->bytes());
      }
      context.id = found->second;
    }
    last_slot = (last_slot + std::size(remembered) - 1) % std::size(remembered);
    Remembered& slot = remembered[last_slot];
    slot.cache = this;
    slot.file = face.bytes().get();
    slot.index = face.index();
    slot.size_bits = size_bits;
    slot.options = options;
    slot.fallbacks.clear();
    for (const FacePtr& fallback : fallbacks)
      slot.fallbacks.emplace_back(fallback ? fallback->bytes().get() : nullptr,
                                  fallback ? fallback->index() : 0u);
    slot.context = context;
    return context;
  }

  std::optional<float> find(Context context, std::string_view text) {
    Shard& shard = shard_of(context.id, text);
    std::lock_guard lock(shard.mutex);
    if (shard.generation != context.generation) return std::nullopt;
    auto found = shard.widths.find(WordView{context.id, text});
    if (found == shard.widths.end()) return std::nullopt;
    return found->second;
  }

  void store(Context context, std::string_view text, float width) {
    Shard& shard = shard_of(context.id, text);
    {
      std::lock_guard lock(shard.mutex);
      if (shard.generation != context.generation) return;
      if (shard.widths.size() < most_entries / shard_count) {
        shard.widths.emplace(Word{context.id, std::string(text)}, width);
        return;
      }
    }
    empty();
  }

 private:
  template <class T>
  static void append_raw(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
  }

  static void write_key(std::string& key, const LoadedFace& face, std::span<const FacePtr> fallbacks,
                        float size_pt, unsigned options) {
    key.clear();
    append_raw(key, face.bytes().get());
    append_raw(key, face.index());
    for (const FacePtr& fallback : fallbacks) {
      append_raw(key, fallback ? fallback->bytes().get() : nullptr);
      append_raw(key, fallback ? fallback->index() : 0u);
    }
    append_raw(key, size_pt);
    append_raw(key, options);
  }

  static constexpr std::size_t shard_count = 16;
  static constexpr std::size_t most_entries = 200'000;
  struct Word {
    std::uint32_t context;
    std::string text;
  };
  struct WordView {
    std::uint32_t context;
    std::string_view text;
  };
  struct WordHash {
    using is_transparent = void;
    std::size_t operator()(const WordView& w) const {
      return std::hash<std::string_view>{}(w.text) ^ (w.context * std::size_t{0x9E3779B97F4A7C15});
    }
    std::size_t operator()(const Word& w) const { return (*this)(WordView{w.context, w.text}); }
  };
  struct WordEqual {
    using is_transparent = void;
    static WordView view(const Word& w) { return {w.context, w.text}; }
    static WordView view(const WordView& w) { return w; }
    bool operator()(const auto& a, const auto& b) const {
      const WordView x = view(a), y = view(b);
      return x.context == y.context && x.text == y.text;
    }
  };
  struct Shard {
    std::mutex mutex;
    std::uint64_t generation = 0;
    std::unordered_map<Word, float, WordHash, WordEqual> widths;
  };

  // A full shard empties the whole cache, contexts and files with it: the next generation
  // starts afresh.
  void empty() {
    std::lock_guard contexts(contexts_mutex_);
    const std::uint64_t next = generation_.load(std::memory_order_relaxed) + 1;
    for (Shard& shard : shards_) {
      std::lock_guard lock(shard.mutex);
      shard.widths.clear();
      shard.generation = next;
    }
    context_ids_.clear();
    context_files_.clear();
    generation_.store(next, std::memory_order_release);
  }

  // By the word's last bytes, its length and its context: cheaper than hashing it twice.
  Shard& shard_of(std::uint32_t context, std::string_view text) {
    std::size_t mix = text.size() + context;
    for (std::size_t i = text.size() > 8 ? text.size() - 8 : 0; i < text.size(); ++i)
      mix = mix * 31 + static_cast<unsigned char>(text[i]);
    return shards_[mix % shard_count];
  }

  Shard shards_[shard_count];
  std::mutex contexts_mutex_;
  std::atomic<std::uint64_t> generation_{0};
  std::unordered_map<std::string, std::uint32_t> context_ids_;
  std::unordered_map<const std::string*, FontBytes> context_files_;
};

WordWidthCache& word_widths() {
  static WordWidthCache cache;
  return cache;
}

// The widths of the words a thread measured last, in slots of its own found by one hash: a
// page's words are mostly the same few thousand, and the shared cache's lock and scattered
// entries cost more than the look-up itself. A slot holds a short text in place and the
// context and generation it was measured for, so an answer is the shared cache's own.
class RecentWidths {
 public:
  static constexpr std::size_t longest_text = 19;

  std::optional<float> find(WordWidthCache::Context context, std::string_view text) const {
    const Slot& slot = slots_[index_of(context, text)];
    if (!holds(slot, context, text)) return std::nullopt;
    return slot.width;
  }

  void store(WordWidthCache::Context context, std::string_view text, float width) {
    Slot& slot = slots_[index_of(context, text)];
    slot.generation = tag_of(context);
    slot.context = context.id;
    slot.width = width;
    slot.length = static_cast<std::uint8_t>(text.size());
    std::memcpy(slot.text, text.data(), text.size());
  }

 private:
  static constexpr std::size_t slot_count = 4096;
  struct Slot {
    std::uint32_t generation = 0;  // the context's generation + 1; 0 for an empty slot
    std::uint32_t context = 0;
    float width = 0;
    std::uint8_t length = 0;
    char text[longest_text];
  };

  static std::uint32_t tag_of(WordWidthCache::Context context) {
    return static_cast<std::uint32_t>(context.generation) + 1;
  }
  static bool holds(const Slot& slot, WordWidthCache::Context context, std::string_view text) {
    return slot.generation == tag_of(context) && slot.context == context.id && slot.length == text.size() &&
           std::memcmp(slot.text, text.data(), text.size()) == 0;
  }
  static std::size_t index_of(WordWidthCache::Context context, std::string_view text) {
    return short_text_hash(context.id, text) % slot_count;
  }

  Slot slots_[slot_count];
};

// Made on a thread's first measurement: most threads of the program never measure.
RecentWidths& recent_widths() {
  thread_local std::unique_ptr<RecentWidths> recent = std::make_unique<RecentWidths>();
  return *recent;
}

}  // namespace

// Right-to-left runs are drawn in visual order and read back by the reader's own bidi step
// from the glyphs' texts.
bool spells_text_directly(const ShapedRun& run, std::string_view text) {
  if (run.right_to_left) return true;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++characters) model::utf::next(text, i);
  if (characters != run.glyphs.size()) return false;
  std::uint32_t previous = 0;
  for (const ShapedGlyph& g : run.glyphs) {
    if (g.cluster < previous) return false;
    previous = g.cluster;
  }
  return true;
}

std::vector<ShapedPiece> shape_pieces(const LoadedFace& face, std::span<const FacePtr> fallbacks,
                                      std::string_view text, float size_pt, const ShapeOptions& options) {
  std::vector<ShapedPiece> pieces;
  for (const EmojiRun& run : split_emoji_runs(text)) {
    if (run.emoji) {
      ShapedPiece piece;
      piece.begin = run.begin;
      piece.end = run.end;
      piece.advance_pt = emoji_advance_em(run.emoji->glyph) * size_pt;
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
  WordWidthCache::Context context;
  const bool recent = cached && text.size() <= RecentWidths::longest_text;
  if (cached) {
    context = word_widths().context_of(face, fallbacks, size_pt,
                                       static_cast<unsigned>(small_caps) | (figure_flags << 1));
    if (recent)
      if (auto width = recent_widths().find(context, text)) return *width;
    if (auto width = word_widths().find(context, text)) {
      if (recent) recent_widths().store(context, text, *width);
      return *width;
    }
  }
  float width_pt = 0;
  for (const ShapedPiece& piece : shape_pieces(face, fallbacks, text, size_pt, {small_caps, figure_flags}))
    width_pt += piece.advance_pt;
  const float width = width_pt * kMmPerPoint;
  if (cached) word_widths().store(context, text, width);
  if (recent) recent_widths().store(context, text, width);
  return width;
}

}  // namespace sorvel::fonts
