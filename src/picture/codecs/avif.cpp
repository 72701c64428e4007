// AVIF through libavif, with dav1d decoding the AV1 inside: still pictures at 8, 10 and 12 bits, and
// the first frame of an animation. Transparency is composed over the margin colour; the picture's
// clean aperture (clap) crops it, then its rotation and mirror (irot, imir) are applied as a JPEG's
// Exif orientation is. A clean aperture that is no rectangle inside the picture, or whose corner
// does not fall on a chroma sample, is taken as none. (Exif's orientation is not read: irot and imir
// are the format's own, and Exif only repeats them.) Its colours: an ICC
// profile where it carries one, else the coded primaries and transfer (colour.h): BT.709 and sRGB
// shown as they are, other primaries converted, PQ and HLG tone-mapped to the sRGB screen.
//
// libavif converts YUV to RGB itself, at 8 bits where nothing more is wanted and at 16 where a
// conversion takes the colours further (a profile on a picture of more than 8 bits, HDR), so that
// no precision is lost before it. Its own code is used, not libyuv, which the native build's libavif
// may carry and the exe's does not: every build gives the same pixels.
//
// Memory, counted from the header before anything is decoded (avif_working_bytes): the decoded
// planes (one or two bytes a sample, the chroma as subsampled, alpha), the RGB(A) picture made from
// them and the three bytes a pixel handed to the canvas. What a 32-bit process cannot hold beside
// everything else is refused from the header (kMaxAvifWorkingBytes); dav1d is told the pixel limit too.
// libavif ends the process when an allocation of its own fails, so the memory counted is asked of
// the system, once, before it decodes: where it is not there, the picture is not decoded.
#include <avif/avif.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "picture/codecs/colour.h"
#include "picture/codecs/formats.h"
#include "picture/second_thread.h"

namespace zel::picture::codecs {
namespace {

struct DecoderDelete {
  void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
};
using Decoder = std::unique_ptr<avifDecoder, DecoderDelete>;

// A decoder set up on the bytes and parsed (the container read, nothing decoded), or nullptr.
Decoder parsed(const std::vector<std::uint8_t>& bytes) {
  Decoder d(avifDecoderCreate());
  if (!d) return nullptr;
  d->codecChoice = AVIF_CODEC_CHOICE_DAV1D;
  d->maxThreads = 1;
#ifdef ZEL_FUZZ_DECODE_PIXELS
  // The fuzz build's bound (fuzz/picture_checks.h): larger pictures are refused, and dav1d refuses
  // a coded frame larger than that, whatever the container says.
  d->imageSizeLimit = ZEL_FUZZ_DECODE_PIXELS;
#else
  d->imageSizeLimit = static_cast<std::uint32_t>(kMaxPicturePixels);
#endif
  d->imageDimensionLimit = kMaxPictureSide;
  // Files written before the format's rules settled (no pixi box, an alpha item without its size)
  // are shown, as viewers show them.
  d->strictFlags = AVIF_STRICT_DISABLED;
  d->ignoreExif = AVIF_TRUE;  // the orientation is irot and imir; Exif repeats it at best
  d->ignoreXMP = AVIF_TRUE;
  if (avifDecoderSetIOMemory(d.get(), bytes.data(), bytes.size()) != AVIF_RESULT_OK) return nullptr;
  if (avifDecoderParse(d.get()) != AVIF_RESULT_OK) return nullptr;
  return d;
}

// The Exif orientation that rotating by irot (quarter turns, anticlockwise) and then mirroring by
// imir (0 top and bottom exchanged, 1 left and right) makes.
int orientation_of(const avifImage& image) {
  const int angle = (image.transformFlags & AVIF_TRANSFORM_IROT) ? image.irot.angle & 3 : 0;
  const int mirror = (image.transformFlags & AVIF_TRANSFORM_IMIR) ? 1 + (image.imir.mode & 1) : 0;
  static constexpr int kOrientation[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
  return kOrientation[angle][mirror];
}

// The part of the coded picture shown: its clean aperture, else the whole of it.
avifCropRect shown_rect(const avifImage& image) {
  avifCropRect crop{0, 0, image.width, image.height};
  if (image.transformFlags & AVIF_TRANSFORM_CLAP) {
    avifDiagnostics diag;
    avifDiagnosticsClearError(&diag);
    avifCropRect clap{};
    if (avifCropRectConvertCleanApertureBox(&clap, &image.clap, image.width, image.height, image.yuvFormat, &diag) &&
        clap.width > 0 && clap.height > 0) {
      crop = clap;
    }
  }
  return crop;
}

// The coded picture's planes from the crop's corner on, as an image of the crop's size: libavif
// converts it to RGB as it converts a whole picture. The corner falls on a chroma sample (checked
// when the crop was made). A view of `image`'s planes, never to be destroyed.
avifImage cropped_view(const avifImage& image, const avifCropRect& crop) {
  avifImage view = image;
  view.width = crop.width;
  view.height = crop.height;
  const std::size_t sample = image.depth > 8 ? 2 : 1;
  avifPixelFormatInfo info;
  avifGetPixelFormatInfo(image.yuvFormat, &info);
  for (int c = 0; c < AVIF_PLANE_COUNT_YUV; ++c) {
    if (!view.yuvPlanes[c]) continue;
    const bool chroma = c != AVIF_CHAN_Y;
    const std::size_t x = chroma ? crop.x >> info.chromaShiftX : crop.x;
    const std::size_t y = chroma ? crop.y >> info.chromaShiftY : crop.y;
    view.yuvPlanes[c] += y * view.yuvRowBytes[c] + x * sample;
  }
  if (view.alphaPlane) view.alphaPlane += std::size_t{crop.y} * view.alphaRowBytes + std::size_t{crop.x} * sample;
  return view;
}

// avifImageYUVToRGB of `image` into `rgb`, on two threads where the machine has two cores and the
// picture is tall enough to pay for one: the top half here, the bottom half on the second thread.
// libavif's bilinear chroma takes a picture's first and last rows as its edges, which the two rows
// either side of the cut are not: they are made again from a view four rows tall around the cut,
// where they are inner rows, and copied over once both halves are done. The pixels are the whole
// conversion's.
bool yuv_to_rgb(const avifImage& image, avifRGBImage& rgb) {
  const std::uint32_t h = image.height, cut = (h / 2) & ~1u;  // on a chroma row of 4:2:0
  if (h < 256 || !SecondThread::worthwhile()) return avifImageYUVToRGB(&image, &rgb) == AVIF_RESULT_OK;
  struct Part {
    avifImage view;
    avifRGBImage out;
    bool ok = false;
    void run() { ok = avifImageYUVToRGB(&view, &out) == AVIF_RESULT_OK; }
  };
  const auto part = [&](std::uint32_t y, std::uint32_t rows, std::uint8_t* pixels) {
    Part p{cropped_view(image, avifCropRect{0, y, image.width, rows}), rgb};
    p.out.height = rows;
    p.out.pixels = pixels;
    return p;
  };
  const std::size_t row_bytes = rgb.rowBytes;
  Part bottom = part(cut, h - cut, rgb.pixels + cut * row_bytes);
  SecondThread second;
  const bool two = second.start([](void* p) { static_cast<Part*>(p)->run(); }, &bottom);
  Part top = part(0, cut, rgb.pixels);
  top.run();
  std::vector<std::uint8_t> seam(4 * row_bytes);
  Part around = part(cut - 2, 4, seam.data());
  around.run();
  if (two) {
    second.join();
  } else {
    bottom.run();
  }
  if (!top.ok || !bottom.ok || !around.ok) return false;
  std::memcpy(rgb.pixels + (cut - 1) * row_bytes, seam.data() + row_bytes, 2 * row_bytes);
  return true;
}

std::uint64_t working_bytes(const avifDecoder& d) {
  const avifImage& im = *d.image;
  const std::uint64_t pixels = std::uint64_t{im.width} * im.height;
  const std::uint64_t sample = im.depth > 8 ? 2 : 1;
  // Chroma samples for four luma samples.
  const std::uint64_t chroma = im.yuvFormat == AVIF_PIXEL_FORMAT_YUV444   ? 8
                               : im.yuvFormat == AVIF_PIXEL_FORMAT_YUV422 ? 4
                               : im.yuvFormat == AVIF_PIXEL_FORMAT_YUV420 ? 2
                                                                          : 0;
  const std::uint64_t planes = pixels * sample * (4 + chroma + (d.alphaPresent ? 4 : 0)) / 4;
  // RGBA at 8 or 16 bits, then three bytes a pixel.
  return planes + pixels * (4 * sample + 3);
}

class AvifPicture final : public LoadedPicture {
 public:
  AvifPicture(std::vector<std::uint8_t> bytes, Decoder decoder)
      : bytes_(std::move(bytes)),
        decoder_(std::move(decoder)),
        coded_w_(decoder_->image->width),
        coded_h_(decoder_->image->height),
        crop_(shown_rect(*decoder_->image)),
        width_(static_cast<int>(crop_.width)),
        height_(static_cast<int>(crop_.height)),
        orientation_(orientation_of(*decoder_->image)),
        working_bytes_(working_bytes(*decoder_)) {}

  int width() const override { return swaps_axes(orientation_) ? height_ : width_; }
  int height() const override { return swaps_axes(orientation_) ? width_ : height_; }

  bool decode(int, int, Pixels& out) override {
    // Parsed again where an earlier decoding has let the decoder go.
    if (!decoder_ && !(decoder_ = parsed(bytes_))) return false;
    const Decoder decoder = std::move(decoder_);  // its planes are given back once the RGB is made
    if (void* room = working_bytes_ <= SIZE_MAX ? std::malloc(static_cast<std::size_t>(working_bytes_)) : nullptr) {
      std::free(room);
    } else {
      return false;
    }
    if (avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK) return false;
    const avifImage& image = *decoder->image;
    // The coded picture must be the one the container announced, which the memory was counted for.
    if (image.width != coded_w_ || image.height != coded_h_) return false;

    std::unique_ptr<ColourConversion> conversion;
    if (image.icc.size > 0) {
      conversion = icc_conversion(image.icc.data, image.icc.size, image.depth > 8 ? Samples::rgba16 : Samples::rgba8);
    } else if (!(conversion = hdr_conversion(image.colorPrimaries, image.transferCharacteristics))) {
      conversion = cicp_conversion(image.colorPrimaries, image.transferCharacteristics, Samples::rgba8);
    }
    const avifImage shown = cropped_view(image, crop_);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, &shown);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.avoidLibYUV = AVIF_TRUE;
    rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_BILINEAR;
    rgb.depth = conversion && conversion->in_bytes() == 8 ? 16 : 8;
    // Premultiplied, unless the colours are converted first.
    rgb.alphaPremultiplied = conversion ? AVIF_FALSE : AVIF_TRUE;
    rgb.rowBytes = static_cast<std::uint32_t>(width_) * (rgb.depth > 8 ? 8 : 4);
    std::vector<std::uint8_t> turned;
    std::vector<std::uint8_t>& px = orientation_ == 1 ? out.rgb : turned;
    const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
    px.resize(pixels * (rgb.depth > 8 ? 8 : 4));
    rgb.pixels = px.data();
    if (!yuv_to_rgb(shown, rgb)) return false;
    finish_rgba(px, width_, height_, conversion.get(), true, orientation_, out);
    return true;
  }

 private:
  std::vector<std::uint8_t> bytes_;  // the decoder reads them where they are
  Decoder decoder_;
  std::uint32_t coded_w_, coded_h_;
  avifCropRect crop_;   // the clean aperture, in the coded picture
  int width_, height_;  // as stored, cropped
  int orientation_;
  std::uint64_t working_bytes_;
};

}  // namespace

std::unique_ptr<LoadedPicture> open_avif(std::vector<std::uint8_t> bytes) {
  Decoder d = parsed(bytes);
  if (!d || !acceptable_size(d->image->width, d->image->height) || d->image->depth > 12) return nullptr;
  if (working_bytes(*d) > kMaxAvifWorkingBytes) return nullptr;
  return std::make_unique<AvifPicture>(std::move(bytes), std::move(d));
}

std::uint64_t avif_working_bytes(const std::vector<std::uint8_t>& bytes) {
  const Decoder d = parsed(bytes);
  return d ? working_bytes(*d) : 0;
}

bool is_avif(const std::vector<std::uint8_t>& bytes) {
  // An ISO base media file: its first box is 'ftyp', whose major brand or one of whose compatible
  // brands is AVIF's, still ('avif') or sequence ('avis').
  if (bytes.size() < 16 || std::memcmp(bytes.data() + 4, "ftyp", 4) != 0) return false;
  const std::size_t size =
      std::size_t{bytes[0]} << 24 | std::size_t{bytes[1]} << 16 | std::size_t{bytes[2]} << 8 | bytes[3];
  if (size < 16 || size > bytes.size() || size % 4 != 0) return false;
  for (std::size_t at = 8; at + 4 <= size; at += at == 8 ? 8 : 4) {  // the major brand, its version, the others
    if (std::memcmp(bytes.data() + at, "avif", 4) == 0 || std::memcmp(bytes.data() + at, "avis", 4) == 0) return true;
  }
  return false;
}

}  // namespace zel::picture::codecs
