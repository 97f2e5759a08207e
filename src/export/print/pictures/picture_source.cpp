#include "src/export/print/pictures/picture_source.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "model/hash/sha256.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"
#include "src/export/print/pictures/blank_reasons.hpp"
#include "src/export/print/pictures/converted_pictures.hpp"
#include "src/export/print/pictures/picture_decoding.hpp"
#include "src/export/print/pictures/prepared_drawings.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/projects/project_pictures.hpp"

namespace sorvel::print {

namespace {

// What the drawings drawn at once may hold, by their estimates: a couple of drawings of many text
// spans, which hold some hundred megabytes each while drawn, and many more small ones.
constexpr std::uint64_t kDrawnAtOnceMemory = kKeptDrawingMemory / 2;

}  // namespace

// The drawings being drawn ahead and what they hold; one is always let in, however large.
struct PictureSource::DrawingRoom {
  std::mutex lock;
  std::condition_variable freed;
  std::uint64_t held = 0;
};

namespace {

// A drawing's place in the room, held while it lives; none when there is no room to take.
class DrawingPlace {
 public:
  DrawingPlace(PictureSource::DrawingRoom* room, std::uint64_t memory) : room_(room), memory_(memory) {
    if (!room_) return;
    std::unique_lock guard(room_->lock);
    room_->freed.wait(guard, [&] { return room_->held == 0 || room_->held + memory_ <= kDrawnAtOnceMemory; });
    room_->held += memory_;
  }
  ~DrawingPlace() {
    if (!room_) return;
    {
      const std::lock_guard guard(room_->lock);
      room_->held -= memory_;
    }
    room_->freed.notify_all();
  }
  DrawingPlace(const DrawingPlace&) = delete;
  DrawingPlace& operator=(const DrawingPlace&) = delete;

 private:
  PictureSource::DrawingRoom* room_;
  std::uint64_t memory_;
};

}  // namespace

namespace p = sorvel::persistence;

namespace {

std::string picture_name(const model::ImageAsset& asset) {
  return "\u201c" + (asset.filename.empty() ? asset.id : asset.filename) + "\u201d";
}

// The bytes of "<project>/assets/<file_name>": an error for a name that is not plain or leads out
// of the assets folder; nothing when the file cannot be read.
Result<std::optional<std::string>> asset_file_bytes(const std::filesystem::path& project,
                                                    const std::string& file_name, const std::string& shown) {
  if (!p::is_plain_asset_file_name(file_name)) {
    return make_error("The picture " + shown +
                      " is not a plain file name inside the book's assets folder, so it is not printed. "
                      "Choose the picture again from the book's pictures.");
  }
  auto path = p::resolve_project_child_path(project, "assets/" + file_name, p::ChildKind::File);
  if (!path) {
    return make_error("The picture " + shown +
                      " leads outside the book's assets folder, so it is not printed. "
                      "Choose the picture again from the book's pictures.");
  }
  return p::read_asset_file_bytes(project, file_name);
}

// The bytes when their picture has pixels within the limit: an error past the limit, nothing for
// a picture of no pixels; bytes that give no size are left to the decoder. Past the limit,
// `blank_reason` is given the print risks' words.
Result<std::optional<std::string>> within_pixel_limit(std::optional<std::string> bytes,
                                                      const std::string& shown,
                                                      std::string* blank_reason = nullptr) {
  if (!bytes) return bytes;
  auto size = read_picture_size(*bytes);
  if (!size) return bytes;  // an unreadable picture leaves its place empty
  // A picture of no pixels has nothing to show: its place stays empty, as for one that cannot
  // be decoded, and the export goes on.
  if (size->width == 0 || size->height == 0) return std::optional<std::string>{};
  const std::uint64_t pixels = static_cast<std::uint64_t>(size->width) * size->height;
  if (pixels > kMaxPicturePixels) {
    if (blank_reason) *blank_reason = "it " + too_large_to_print(size->width, size->height);
    return make_error("The picture " + shown + " " + too_large_to_print(size->width, size->height) + ".");
  }
  return bytes;
}

}  // namespace

std::optional<std::string> read_project_asset_picture_bytes(const std::filesystem::path& project,
                                                            const std::string& file_name) {
  const std::string shown = "\u201c" + file_name + "\u201d";
  auto read = asset_file_bytes(project, file_name, shown);
  if (!read) return std::nullopt;
  auto bytes = within_pixel_limit(std::move(read.value()), shown);
  if (!bytes) return std::nullopt;
  return std::move(bytes.value());
}

std::optional<pdfwriter::RgbaImage> load_project_asset_picture(const std::filesystem::path& project,
                                                               const std::string& file_name) {
  auto bytes = read_project_asset_picture_bytes(project, file_name);
  if (!bytes) return std::nullopt;
  auto decoded = decode_picture(*bytes);
  if (!decoded) return std::nullopt;
  return std::move(decoded.value());
}

std::optional<PictureSize> project_asset_placed_size(const std::filesystem::path& project,
                                                     const std::string& file_name) {
  auto bytes = read_project_asset_picture_bytes(project, file_name);
  return bytes ? read_placed_size(*bytes) : std::nullopt;
}

std::string asset_file_blank_reason(const std::filesystem::path& project, const std::string& file_name) {
  auto read = asset_file_bytes(project, file_name, file_name);
  if (!read) return unreadable_picture_words();
  if (!read.value()) {
    std::error_code missing;
    return std::filesystem::exists(project / "assets" / file_name, missing) ? unreadable_picture_words()
                                                                            : missing_picture_file_words();
  }
  std::string too_large;
  auto bytes = within_pixel_limit(std::move(read.value()), file_name, &too_large);
  if (!too_large.empty()) return too_large;
  if (!bytes || !bytes.value()) return unreadable_picture_words();
  auto decoded = decode_picture(**bytes);
  return decoded ? unreadable_picture_words() : decoder_refusal_words(decoded.error());
}

PictureSource::PictureSource(std::filesystem::path project, std::vector<model::ImageAsset> assets,
                             std::size_t budget_bytes)
    : project_(std::move(project)), assets_(std::move(assets)), budget_(budget_bytes) {}

const model::ImageAsset* PictureSource::asset_for(const std::string& asset_id) const {
  return model::find_asset_by_id(assets_, asset_id);
}

Result<std::optional<std::string>> PictureSource::file_bytes(const std::string& asset_id) {
  const model::ImageAsset* asset = asset_for(asset_id);
  if (!asset) return std::optional<std::string>{};
  const auto found = prefetched_.find(asset_id);
  if (found != prefetched_.end() && p::is_plain_asset_file_name(asset->filename)) return found->second;
  return asset_file_bytes(project_, asset->filename, picture_name(*asset));
}

void PictureSource::read_files_now(const std::vector<std::string>& asset_ids) {
  for (const auto& id : asset_ids) {
    if (prefetched_.count(id)) continue;
    auto bytes = file_bytes(id);
    if (bytes) prefetched_.emplace(id, std::move(bytes.value()));
  }
}

Result<std::optional<std::string>> PictureSource::checked_bytes(const std::string& id) {
  auto bytes = file_bytes(id);
  if (!bytes) return make_error(bytes.error());
  if (!bytes.value()) {
    if (const model::ImageAsset* asset = asset_for(id)) {
      std::error_code missing;
      const bool there = std::filesystem::exists(project_ / "assets" / asset->filename, missing);
      blank_reasons_[id] = there ? unreadable_picture_words() : missing_picture_file_words();
    }
    return bytes;
  }
  std::string too_large;
  auto checked = within_pixel_limit(std::move(bytes.value()), picture_name(*asset_for(id)), &too_large);
  if (!too_large.empty()) blank_reasons_[id] = std::move(too_large);
  return checked;
}

void PictureSource::refused(const std::string& asset_id, const std::string& decoder_error) {
  blank_reasons_[asset_id] = decoder_refusal_words(decoder_error);
}

std::string PictureSource::blank_reason(const std::string& asset_id) const {
  if (!asset_for(asset_id)) return unknown_picture_words();
  const auto found = blank_reasons_.find(asset_id);
  return found == blank_reasons_.end() ? unreadable_picture_words() : found->second;
}

Result<void> PictureSource::check(const std::vector<std::string>& asset_ids) {
  for (const auto& id : asset_ids) {
    if (auto bytes = checked_bytes(id); !bytes) return make_error(bytes.error());
  }
  return {};
}

Result<std::optional<PlacedPicture>> PictureSource::picture(const std::string& asset_id) {
  if (auto found = entries_.find(asset_id); found != entries_.end()) {
    ages_.splice(ages_.begin(), ages_, found->second.age);
    return std::optional<PlacedPicture>(found->second.picture);
  }
  auto bytes = checked_bytes(asset_id);
  if (!bytes) return make_error(bytes.error());
  if (!bytes.value()) return std::optional<PlacedPicture>{};
  // A picture an earlier composition converted is taken as it was, found by its content.
  const std::string content = model::sha256_hex(**bytes);
  hashes_.try_emplace(asset_id, content);
  if (auto converted = converted_pictures().find(content)) {
    PlacedPicture placed{converted->image, converted->width, converted->height};
    remember(asset_id, placed, std::size_t{4} * converted->width * converted->height);
    return std::optional<PlacedPicture>(std::move(placed));
  }
  auto pixels = decode_picture(**bytes);
  if (!pixels) {
    refused(asset_id, pixels.error());
    return std::optional<PlacedPicture>{};
  }
  auto image = pdfwriter::image_xobject_with_alpha(*pixels);
  if (!image) return std::optional<PlacedPicture>{};
  PlacedPicture placed{*image, pixels->width, pixels->height};
  converted_pictures().keep(content, {placed.image, placed.width, placed.height}, pixels->rgba.size());
  remember(asset_id, placed, pixels->rgba.size());
  return std::optional<PlacedPicture>(std::move(placed));
}

std::optional<PictureSize> PictureSource::placed_size(const std::string& asset_id) {
  if (auto found = placed_sizes_.find(asset_id); found != placed_sizes_.end()) return found->second;
  std::optional<PictureSize> size;
  if (auto bytes = checked_bytes(asset_id); bytes && bytes.value()) size = read_placed_size(**bytes);
  placed_sizes_.emplace(asset_id, size);
  return size;
}

std::optional<std::string> PictureSource::content_hash(const std::string& asset_id) {
  if (auto found = hashes_.find(asset_id); found != hashes_.end()) return found->second;
  std::optional<std::string> hash;
  if (auto bytes = file_bytes(asset_id); bytes && bytes.value()) hash = model::sha256_hex(**bytes);
  hashes_.emplace(asset_id, hash);
  return hash;
}

void PictureSource::decode_ahead(const std::vector<std::string>& asset_ids, std::size_t budget_bytes,
                                 const std::set<std::string>& made_too, MadeAhead make) {
  std::size_t waiting = 0;
  // The drawings drawn ahead and not yet done, oldest first, with what each holds prepared.
  std::deque<std::pair<const std::future<Ahead>*, std::uint64_t>> drawings;
  std::uint64_t undrawn = 0;
  std::uint64_t largest = 0;
  if (!drawing_room_) drawing_room_ = std::make_shared<DrawingRoom>();
  for (const auto& id : asset_ids) {
    if (ahead_.count(id) || settled_.count(id)) continue;
    auto bytes = checked_bytes(id);
    if (!bytes || !bytes.value()) continue;
    // What the renderer holds while it draws is counted nowhere, and a drawing of many text spans
    // holds some hundred megabytes: only a few such are drawn at once, each thread waiting for room
    // of its own. Each is prepared here and drawn there from what is kept: only where the drawings
    // not yet drawn, with as many drawn lately, would be more than is kept, is the oldest waited
    // for, so that none is let go before it is drawn, and a book of small drawings waits for none.
    const bool drawing = domain::svg_document_bytes(**bytes);
    if (drawing) {
      std::erase_if(drawings, [&](const auto& ahead) {
        const bool done = ahead.first->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        if (done) undrawn -= ahead.second;
        return done;
      });
      while (!drawings.empty() && 2 * (undrawn + largest) > kKeptDrawingMemory) {
        drawings.front().first->wait();
        undrawn -= drawings.front().second;
        drawings.pop_front();
      }
    }
    auto size = read_picture_size(**bytes);
    if (!size) continue;
    if (drawing) largest = std::max(largest, size->held);
    const bool making = make && made_too.count(id);
    // Four bytes a pixel decoded, and three more for a picture made from them; a drawing too large
    // to be kept is prepared again on its thread, and several at once would hold each its own.
    const std::size_t decoded = std::size_t{making ? 7u : 4u} * size->width * size->height +
                                static_cast<std::size_t>(size->preparing);
    if (waiting + decoded > budget_bytes) break;
    try {
      ahead_.emplace(id, std::async(std::launch::async,
                                    [file = std::move(*bytes.value()), make = making ? make : MadeAhead{},
                                     room = drawing ? drawing_room_ : nullptr, held = size->held] {
                                      Ahead ahead = [&] {
                                        const DrawingPlace place(room.get(), held);
                                        return Ahead{decode_picture(file), std::nullopt};
                                      }();
                                      if (make && ahead.decoded) {
                                        try {
                                          ahead.made = make(ahead.decoded.value());
                                        } catch (...) {
                                          ahead.made.reset();  // made again where it is asked for
                                        }
                                      }
                                      return ahead;
                                    }));
    } catch (const std::system_error&) {
      break;  // no thread to spare: the rest are decoded when asked for
    }
    if (drawing) {
      drawings.emplace_back(&ahead_.at(id), size->held);
      undrawn += size->held;
    }
    waiting += decoded;
  }
}

PictureSource::Ahead* PictureSource::settled_ahead(const std::string& asset_id) {
  if (auto found = settled_.find(asset_id); found != settled_.end()) return &found->second;
  auto ahead = ahead_.find(asset_id);
  if (ahead == ahead_.end()) return nullptr;
  Ahead done = ahead->second.get();
  ahead_.erase(ahead);
  return &settled_.emplace(asset_id, std::move(done)).first->second;
}

std::optional<PlacedPicture> PictureSource::take_made_ahead(const std::string& asset_id) {
  Ahead* ahead = settled_ahead(asset_id);
  if (!ahead || !ahead->made) return std::nullopt;
  std::optional<PlacedPicture> made = std::move(ahead->made);
  settled_.erase(asset_id);
  return made;
}

Result<std::optional<pdfwriter::RgbaImage>> PictureSource::pixels(const std::string& asset_id) {
  const model::ImageAsset* asset = asset_for(asset_id);
  if (!asset) return std::optional<pdfwriter::RgbaImage>{};
  // Bytes read beforehand, or pixels decoded ahead, stand for the file; else it is read now.
  auto bytes = checked_bytes(asset_id);
  if (!bytes) return make_error(bytes.error());
  if (!bytes.value()) return std::optional<pdfwriter::RgbaImage>{};
  if (Ahead* ahead = settled_ahead(asset_id)) {
    Result<pdfwriter::RgbaImage> decoded = std::move(ahead->decoded);
    settled_.erase(asset_id);
    if (!decoded) {
      refused(asset_id, decoded.error());
      return std::optional<pdfwriter::RgbaImage>{};
    }
    return std::optional<pdfwriter::RgbaImage>(std::move(decoded.value()));
  }
  auto decoded = decode_picture(**bytes);
  if (!decoded) {
    refused(asset_id, decoded.error());
    return std::optional<pdfwriter::RgbaImage>{};
  }
  return std::optional<pdfwriter::RgbaImage>(std::move(decoded.value()));
}

void PictureSource::remember(const std::string& asset_id, PlacedPicture picture, std::size_t bytes) {
  // A picture larger than the whole budget is used once and not kept.
  if (bytes > budget_) return;
  while (cached_bytes_ + bytes > budget_ && !ages_.empty()) {
    auto oldest = entries_.find(ages_.back());
    cached_bytes_ -= oldest->second.bytes;
    entries_.erase(oldest);
    ages_.pop_back();
  }
  ages_.push_front(asset_id);
  entries_.emplace(asset_id, Entry{std::move(picture), bytes, ages_.begin()});
  cached_bytes_ += bytes;
}

}  // namespace sorvel::print
