// The pictures a composition places, by asset id: read through the project's guarded resolver
// (a plain name inside "assets", no link, within the picture size cap), checked against the
// pixel limit before decoding, and kept decoded in a cache bounded by bytes, so that a long
// book with many pictures keeps its memory flat.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/book/image_asset.hpp"
#include "pdfwriter/pdf_images.hpp"
#include "src/export/print/pictures/picture_decoding.hpp"

namespace sorvel::print {

struct PlacedPicture {
  pdfwriter::PdfImage image;
  std::uint32_t width = 0, height = 0;
};

// The decoded picture of "<project>/assets/<file_name>", read through the guarded resolver; nothing
// when the file cannot be opened or decoded or has no pixels. A name that leaves the assets folder
// is not read and a picture past the pixel limit is not decoded: those give nothing too, so that
// one such picture leaves its place empty rather than stopping the print.
std::optional<pdfwriter::RgbaImage> load_project_asset_picture(const std::filesystem::path& project,
                                                               const std::string& file_name);

// The bytes of the picture file load_project_asset_picture would decode, with the same refusals;
// nothing where it gives nothing before decoding.
std::optional<std::string> read_project_asset_picture_bytes(const std::filesystem::path& project,
                                                            const std::string& file_name);

// The size at 300 dpi the picture of "<project>/assets/<file_name>" stands at in print, where it
// is not its pixel size (read_placed_size).
std::optional<PictureSize> project_asset_placed_size(const std::filesystem::path& project,
                                                     const std::string& file_name);

// Why load_project_asset_picture gives nothing for the file, in the print risks' words.
std::string asset_file_blank_reason(const std::filesystem::path& project, const std::string& file_name);

class PictureSource {
 public:
  struct DrawingRoom;
  static constexpr std::size_t kDefaultBudgetBytes = 96u << 20;

  PictureSource(std::filesystem::path project, std::vector<model::ImageAsset> assets,
                std::size_t budget_bytes = kDefaultBudgetBytes);

  // Checks every picture the ids name before anything is composed: a name that leaves the
  // assets folder or a picture past the pixel limit is an error naming the picture.
  Result<void> check(const std::vector<std::string>& asset_ids);

  // The picture, or nothing when the book names no such asset, its file cannot be read or
  // decoded, or it has no pixels (the composition leaves the place empty); an error for a
  // refused name or size.
  Result<std::optional<PlacedPicture>> picture(const std::string& asset_id);

  // The decoded pixels, not kept: for pictures that are reworked before placing (flattened,
  // faded or tinted), which their callers keep in their own form.
  Result<std::optional<pdfwriter::RgbaImage>> pixels(const std::string& asset_id);

  // The picture file's bytes after the name and pixel-limit checks, as they are now (or as
  // read_files_now read them); nothing when the book names no such asset or the file cannot be
  // read or has no pixels.
  Result<std::optional<std::string>> checked_bytes(const std::string& asset_id);

  // Reads the files now, so that composing later needs no storage access (the preview reads
  // under the storage lock and composes without it).
  void read_files_now(const std::vector<std::string>& asset_ids);

  // What a picture is made into on its decoding thread, beside its pixels (a figure laid on white
  // paper); nothing when it cannot be made. It must read nothing but the pixels.
  using MadeAhead = std::function<std::optional<PlacedPicture>(const pdfwriter::RgbaImage&)>;

  // Reads the pictures' files now and decodes them on threads of their own, in order while
  // their pixels together stay within `budget_bytes`: a picture's first pixels() then waits for
  // its decoding instead of decoding it. A picture that is refused or cannot be read is left to
  // pixels() to answer. The pictures named in `made_too` are also made into `make`'s picture
  // there (its pixels count towards the budget), for take_made_ahead.
  void decode_ahead(const std::vector<std::string>& asset_ids,
                    std::size_t budget_bytes = kDefaultBudgetBytes / 2,
                    const std::set<std::string>& made_too = {}, MadeAhead make = {});

  // The picture decode_ahead made from the pixels, waited for and taken once; its decoded pixels
  // go with it (a later pixels() decodes the file again). Nothing when none was made ahead.
  std::optional<PlacedPicture> take_made_ahead(const std::string& asset_id);

  // The size at 300 dpi the picture stands at in print, where it is not its pixel size
  // (read_placed_size); read once.
  std::optional<PictureSize> placed_size(const std::string& asset_id);

  // The SHA-256 of the picture's file, by which converted pictures are shared between
  // compositions; nothing when the file cannot be read.
  std::optional<std::string> content_hash(const std::string& asset_id);

  // Why the picture's place prints blank, in the print risks' words, once it has given nothing.
  std::string blank_reason(const std::string& asset_id) const;

  // The project folder the pictures are read from.
  const std::filesystem::path& project() const { return project_; }
  std::size_t cached_bytes() const { return cached_bytes_; }
  std::size_t cached_count() const { return entries_.size(); }

 private:
  struct Entry {
    PlacedPicture picture;
    std::size_t bytes = 0;
    std::list<std::string>::iterator age;
  };
  const model::ImageAsset* asset_for(const std::string& asset_id) const;
  Result<std::optional<std::string>> file_bytes(const std::string& asset_id);
  void remember(const std::string& asset_id, PlacedPicture picture, std::size_t bytes);
  void refused(const std::string& asset_id, const std::string& decoder_error);

  std::filesystem::path project_;
  std::vector<model::ImageAsset> assets_;
  std::size_t budget_;
  std::size_t cached_bytes_ = 0;
  std::map<std::string, Entry> entries_;
  std::list<std::string> ages_;  // most recently used first
  std::map<std::string, std::optional<std::string>> prefetched_;
  std::map<std::string, std::optional<std::string>> hashes_;
  std::map<std::string, std::optional<PictureSize>> placed_sizes_;
  std::map<std::string, std::string> blank_reasons_;
  // A picture decoded ahead: its pixels, and what was made from them beside.
  struct Ahead {
    Result<pdfwriter::RgbaImage> decoded;
    std::optional<PlacedPicture> made;
  };
  // The picture's decoding waited for: null when it was not decoded ahead or has been taken.
  Ahead* settled_ahead(const std::string& asset_id);
  // The drawings drawn ahead at once: each thread of one takes room by what its drawing holds while
  // it draws, the main thread none, so that composition runs beside them.
  std::shared_ptr<DrawingRoom> drawing_room_;
  std::map<std::string, std::future<Ahead>> ahead_;
  std::map<std::string, Ahead> settled_;
};

}  // namespace sorvel::print
