#include "pdfwriter/pdf_images.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <functional>
#include <string_view>

#include "pdfwriter/document_state.hpp"
#include "pdfwriter/objects/flate.hpp"

namespace sorvel::pdfwriter {

std::uint32_t PdfImage::width() const { return data ? data->width : 0; }
std::uint32_t PdfImage::height() const { return data ? data->height : 0; }
bool PdfImage::has_soft_mask() const { return data && !data->alpha.empty(); }

namespace {

// The bytes' hash mixed into the running one: a fast first test for identical pictures,
// confirmed byte by byte. The library's hash reads eight bytes a step, where a byte-wise hash
// took longer than a picture's decoding.
std::uint64_t mix(std::uint64_t hash, const std::vector<std::uint8_t>& bytes) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::uint64_t of_bytes = std::hash<std::string_view>{}(view);
  return (hash ^ of_bytes) * 0x100000001b3ULL;
}

PdfResult<Done> check_size(std::uint32_t width, std::uint32_t height, std::size_t bytes, unsigned channels) {
  if (width == 0 || height == 0) return PdfError("The picture has no pixels.");
  if (width > 65535 || height > 65535) return PdfError("The picture is larger than 65535 pixels on a side.");
  if (bytes != std::size_t{width} * height * channels) {
    return PdfError("The picture's pixel data does not match its width and height.");
  }
  return Done{};
}

// Pictures at least this large are compressed ahead, at most this many at once; the rest when
// the document is saved.
constexpr std::size_t kCompressAheadBytes = std::size_t{1} << 20;
constexpr int kCompressingAhead = 4;
std::atomic<int> compressing_ahead{0};

std::string_view bytes_of(const std::vector<std::uint8_t>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The thread keeps the picture until its data is compressed; the picture keeps what it gives.
void compress_ahead(const std::shared_ptr<ImageData>& image) {
  if (image->rgb.size() < kCompressAheadBytes) return;
  if (compressing_ahead.fetch_add(1) >= kCompressingAhead) {
    --compressing_ahead;
    return;
  }
  auto compressed = std::make_shared<CompressedAhead>();
  try {
    std::thread([compressed, keep = std::shared_ptr<const ImageData>(image)]() mutable {
      std::string rgb, alpha;
      try {
        rgb = flate_compress(bytes_of(keep->rgb));
        if (!keep->alpha.empty()) alpha = flate_compress(bytes_of(keep->alpha));
      } catch (...) {
        rgb.clear();
        alpha.clear();
      }
      keep.reset();
      --compressing_ahead;
      compressed->give(std::move(rgb), std::move(alpha));
    }).detach();
  } catch (const std::system_error&) {
    --compressing_ahead;
    return;
  }
  image->compressed = std::move(compressed);
}

PdfImage finish(ImageData data) {
  std::uint64_t hash = 0xcbf29ce484222325ULL ^ (std::uint64_t{data.width} << 32 | data.height);
  hash = mix(hash, data.rgb);
  data.digest = mix(hash ^ data.alpha.size(), data.alpha);
  auto image = std::make_shared<ImageData>(std::move(data));
  compress_ahead(image);
  return PdfImage{std::move(image)};
}

bool same_picture(const ImageData& a, const ImageData& b) {
  return a.digest == b.digest && a.width == b.width && a.height == b.height && a.rgb == b.rgb &&
         a.alpha == b.alpha;
}

}  // namespace

void CompressedAhead::give(std::string rgb, std::string alpha) {
  {
    std::lock_guard hold(lock_);
    rgb_ = std::move(rgb);
    alpha_ = std::move(alpha);
    ready_ = true;
  }
  done_.notify_all();
}

void CompressedAhead::wait() const {
  std::unique_lock hold(lock_);
  done_.wait(hold, [this] { return ready_; });
}

const std::string& CompressedAhead::rgb() const {
  wait();
  return rgb_;
}

const std::string& CompressedAhead::alpha() const {
  wait();
  return alpha_;
}

PdfResult<PdfImage> image_xobject_from_image(RgbImage image) {
  if (auto checked = check_size(image.width, image.height, image.rgb.size(), 3); !checked)
    return checked.error();
  ImageData data;
  data.width = image.width;
  data.height = image.height;
  data.rgb = std::move(image.rgb);
  return finish(std::move(data));
}

PdfResult<PdfImage> image_xobject_with_alpha(const RgbaImage& image) {
  if (auto checked = check_size(image.width, image.height, image.rgba.size(), 4); !checked)
    return checked.error();
  ImageData data;
  data.width = image.width;
  data.height = image.height;
  std::size_t pixels = std::size_t{image.width} * image.height;
  data.rgb.resize(pixels * 3);
  data.alpha.resize(pixels);
  bool opaque = true;
  for (std::size_t i = 0; i < pixels; ++i) {
    std::copy_n(&image.rgba[i * 4], 3, &data.rgb[i * 3]);
    data.alpha[i] = image.rgba[i * 4 + 3];
    opaque = opaque && data.alpha[i] == 255;
  }
  if (opaque) data.alpha.clear();
  return finish(std::move(data));
}

PdfResult<Done> add_image_to_layer(PdfDocument& document, PdfLayerRef layer, const PdfImage& image,
                                   ImagePlacement placement) {
  PdfLayer* record = layer_record(document, layer);
  if (!record) return PdfError("The PDF layer does not exist.");
  if (!image.data) return PdfError("The picture is empty.");
  if (!(placement.dpi > 0)) return PdfError("The picture's resolution must be above 0 dots per inch.");

  std::string name;
  auto [first, last] = document.images_by_digest.equal_range(image.data->digest);
  for (auto it = first; it != last && name.empty(); ++it) {
    const PlacedImage& known = document.images[it->second];
    if (known.image.data == image.data || same_picture(*known.image.data, *image.data))
      name = known.resource_name;
  }
  if (name.empty()) {
    name = std::string("Im") + std::to_string(document.images.size() + 1);
    document.images_by_digest.emplace(image.data->digest, document.images.size());
    document.images.push_back(PlacedImage{name, image});
  }

  double width_pt = image.width() / placement.dpi * 72.0 * placement.scale_x;
  double height_pt = image.height() / placement.dpi * 72.0 * placement.scale_y;
  record->operations.push_back(ContentOperation{"q", {}});
  record->operations.push_back(
      ContentOperation{"cm", {width_pt, 0.0, 0.0, height_pt, placement.x_pt, placement.y_pt}});
  record->operations.push_back(ContentOperation{"Do", {pdf_name(name)}});
  record->operations.push_back(ContentOperation{"Q", {}});
  return Done{};
}

}  // namespace sorvel::pdfwriter
