// The decoders of each format, behind open_picture(), which tells them apart by the first bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "picture/picture.h"

namespace zel::picture::codecs {

class ColourConversion;

// Each returns nullptr when the header is broken or declares a size beyond the limits.
std::unique_ptr<LoadedPicture> open_jpeg(std::vector<std::uint8_t> bytes);
std::unique_ptr<LoadedPicture> open_gif(std::vector<std::uint8_t> bytes);
std::unique_ptr<LoadedPicture> open_bmp(std::vector<std::uint8_t> bytes);
std::unique_ptr<LoadedPicture> open_png(std::vector<std::uint8_t> bytes);
std::unique_ptr<LoadedPicture> open_webp(std::vector<std::uint8_t> bytes);
std::unique_ptr<LoadedPicture> open_avif(std::vector<std::uint8_t> bytes);

// True for an AVIF file: an ISO base media file whose 'ftyp' box names AVIF's brand, still ('avif')
// or sequence ('avis'), as its major brand or a compatible one. HEIF files of other codings (HEIC)
// name other brands.
bool is_avif(const std::vector<std::uint8_t>& bytes);
std::unique_ptr<LoadedPicture> open_jxl(std::vector<std::uint8_t> bytes);

// True for a JPEG XL file: a bare codestream (FF 0A) or the container's signature box.
bool is_jxl(const std::vector<std::uint8_t>& bytes);

// The ICC profile a JPEG carries in its APP2 "ICC_PROFILE" segments (one profile split over up to
// 255 of them, each numbered): the pieces joined in their order. Empty when there is none, when the
// pieces do not make one whole profile (one missing, numbered twice or beyond their count), or when
// it would be larger than kMaxProfileBytes.
std::vector<std::uint8_t> jpeg_icc_profile(const std::vector<std::uint8_t>& jpeg);

// The Exif orientation (tag 0x0112 of IFD0) in a TIFF structure of n bytes, either byte order: 1 as
// stored, 2 mirrored, 3 turned half round, 4 upside down mirrored, 5 to 8 the same four with the axes
// swapped; 1 when there is none or it cannot be trusted.
int tiff_orientation(const std::uint8_t* tiff, std::size_t n);
bool swaps_axes(int orientation);
// Stored w x h pixels (3 bytes each) to out, shown as the orientation says.
void orient(const std::vector<std::uint8_t>& stored, int w, int h, int orientation, Pixels& out);

// RGBA pixels a decoder made, w x h of them as stored, in `px`, finished for the canvas: converted to
// sRGB by `conversion` where there is one (its output is straight, whatever its input), composed over
// out.background, and turned into `out` as the Exif orientation says. `px` is out.rgb itself where
// the orientation is 1 (the pixels are packed in place), a buffer of the decoder's otherwise.
void finish_rgba(std::vector<std::uint8_t>& px, int w, int h, const ColourConversion* conversion, bool premultiplied,
                 int orientation, Pixels& out);

// Four bytes a pixel (R G B A; the colours already multiplied by A when `premultiplied`) composed
// over the background colour (0x00BBGGRR) into three bytes a pixel, R G B. `rgb` may be `rgba`
// itself: the pixels are then packed in place.
void compose_over(const std::uint8_t* rgba, std::size_t pixels, bool premultiplied, std::uint32_t background,
                  std::uint8_t* rgb);

// The bytes libjpeg-turbo takes for a JPEG's DCT coefficients held whole, read from the header before
// anything is decoded. It holds them whole, at every decoding scale, when the picture comes in more
// than one scan (progressive, or a first scan without every component); a single-scan picture is
// decoded row by row and needs none (0). 0 too when the header cannot be read as far as the first
// scan: the decoder refuses such a file on its own.
std::uint64_t jpeg_whole_coefficient_bytes(const std::vector<std::uint8_t>& bytes);

// More than this for the coefficients and the JPEG is refused before decoding, as a picture that
// does not load: what a 32-bit process can hold beside everything else in its 2 GB (256 MB is a
// progressive picture of 89 megapixels in 4:2:0, or 44 without subsampling; a 24 MP one takes
// 72 MB). A 64-bit process takes what the pixel limits allow (kMaxPicturePixels in CMYK without
// subsampling is 2 GB) and ends the change quietly when the memory is not there.
constexpr std::uint64_t kMaxJpegCoefficientBytes =
    sizeof(void*) >= 8 ? std::uint64_t{4} << 30 : std::uint64_t{256} << 20;

// An arithmetic-coded picture can hold any number of empty blocks in a few bytes; its coefficients
// are bounded as a 32-bit process's in every build. Such files are rare.
constexpr std::uint64_t kMaxArithmeticJpegCoefficientBytes = std::uint64_t{256} << 20;

// A Huffman-coded block takes at least one bit of data (its DC difference), so a file of n bytes
// holds at most 8n blocks; blocks round up to whole sampling units, which at most doubles them. More
// coefficients than this many bytes a byte of the file are more than its data could fill: the file
// is cut short or its header lies, and it is refused before the memory is taken.
constexpr std::uint64_t kMaxCoefficientBytesPerFileByte = 2 * 8 * 128;

// True when the coefficients a JPEG makes the decoder hold whole are within the bounds above.
bool jpeg_coefficients_acceptable(const std::vector<std::uint8_t>& bytes);

// The bytes decoding a WebP takes, read from its header (0 when the header cannot be read): the
// output, four bytes a pixel, and beside it what libwebp takes for the picture's kind. A lossy still
// decodes a few rows at a time: nothing more to count. A lossless one holds all its pixels once more
// as it decodes them, four bytes each: 8 a pixel together (measured 8.03 on 35 MP, 8.14 on 1 MP). A
// lossy still with alpha holds the alpha plane and decodes it as a lossless picture of its own, one
// byte a pixel or, in its general form, four: 9 a pixel counted (measured 6.0 to 6.4 in the one-byte
// form). An animation holds its canvas and the frame before: 8 a pixel.
std::uint64_t webp_working_bytes(const std::vector<std::uint8_t>& bytes);

// More than this for decoding a WebP and it is refused from the header, as a picture that does not
// load: what a 32-bit process can hold beside everything else in its 2 GB (256 MB: a lossless
// picture of 33 megapixels, a lossy one of 67). A 64-bit process takes what the pixel limits allow
// (a WebP is at most 16383 x 16383 pixels) and ends the change quietly when the memory is not there.
constexpr std::uint64_t kMaxWebpWorkingBytes = sizeof(void*) >= 8 ? std::uint64_t{4} << 30 : std::uint64_t{256} << 20;

// The bytes decoding an AVIF takes, read from its container (0 when it cannot be read): the decoded
// planes, one byte a sample at 8 bits and two beyond, chroma as subsampled, alpha where there is
// some; the RGBA picture made from them, four or eight bytes a pixel; the three bytes a pixel of the
// canvas's input.
std::uint64_t avif_working_bytes(const std::vector<std::uint8_t>& bytes);

// More than this for decoding an AVIF and it is refused from the container, as a picture that does
// not load: what a 32-bit process can hold beside everything else in its 2 GB (256 MB is a 4:2:0
// picture of 30 megapixels at 8 bits, 18 at 10). A 64-bit process takes what the pixel limits allow
// and ends the change quietly when the memory is not there.
constexpr std::uint64_t kMaxAvifWorkingBytes = sizeof(void*) >= 8 ? std::uint64_t{4} << 30 : std::uint64_t{256} << 20;

// The bytes decoding a JPEG XL takes, read from its header (0 when it cannot be read): libjxl's frame
// in 32-bit floats, four channels, the RGBA output at up to 16 bits and the three bytes a pixel of
// the canvas's input.
std::uint64_t jxl_working_bytes(const std::vector<std::uint8_t>& bytes);

// More than this for decoding a JPEG XL and it is refused from the header, as a picture that does
// not load: what a 32-bit process can hold beside everything else in its 2 GB. A 64-bit process takes
// what the pixel limits allow and ends the change quietly when the memory is not there.
constexpr std::uint64_t kMaxJxlWorkingBytes = sizeof(void*) >= 8 ? std::uint64_t{8} << 30 : std::uint64_t{768} << 20;

// True when a width x height picture is within kMaxPictureSide and kMaxPicturePixels.
inline bool acceptable_size(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

}  // namespace zel::picture::codecs
