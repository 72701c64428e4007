// JPEG XL through libjxl's decoder: the bare codestream and the container, still pictures and the
// first frame of an animation, 8 and 16 bits and floating point, transparency over the margin colour.
// libjxl applies the picture's orientation itself and announces the turned size.
//
// Colours. A lossy picture is coded in XYB, an absolute colour space: libjxl is asked for sRGB and
// converts to it itself, so no profile is involved (an HDR one, PQ or HLG, is asked for in its own
// encoding and tone-mapped as AVIF's are, colour.h). A lossless picture keeps its own colours: they
// are converted from the profile libjxl gives for them (the one embedded, or one made from the coded
// primaries and curve; sRGB's costs nothing), or tone-mapped where the curve is PQ or HLG.
//
// Memory, counted from the header before anything is decoded (jxl_working_bytes): libjxl holds the
// frame in 32-bit floats, three channels and an alpha, and the output; what a 32-bit process cannot
// hold beside everything else is refused from the header (kMaxJxlWorkingBytes).
#include <jxl/decode.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "picture/codecs/colour.h"
#include "picture/codecs/formats.h"
#include "picture/second_thread.h"

namespace zel::picture::codecs {
namespace {

struct DecoderDelete {
  void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
using Decoder = std::unique_ptr<JxlDecoder, DecoderDelete>;

// libjxl's parallel work (its groups of 256x256 pixels, its passes over them) shared by this thread
// and a second one where the machine has two cores: each run of the library's hands the values of
// its range out one at a time to both threads, and ends when both are done. The pixels do not depend
// on the threads: each value's work is the same whichever thread does it.
class TwoThreads {
 public:
  static JxlParallelRetCode run(void*, void* opaque, JxlParallelRunInit init, JxlParallelRunFunction func,
                                std::uint32_t start, std::uint32_t end) {
    const bool two = end - start >= 2 && SecondThread::worthwhile();
    if (const JxlParallelRetCode r = init(opaque, two ? 2 : 1); r != 0) return r;
    TwoThreads work(opaque, func, start, end);
    if (two) {
      SecondThread second;
      if (second.start([](void* w) { static_cast<TwoThreads*>(w)->take(1); }, &work)) {
        work.take(0);
        second.join();
        return 0;
      }
    }
    work.take(0);
    return 0;
  }

 private:
  TwoThreads(void* opaque, JxlParallelRunFunction func, std::uint32_t start, std::uint32_t end)
      : opaque_(opaque), func_(func), next_(start), end_(end) {}

  void take(std::size_t thread) {
    for (std::uint32_t v = next_++; v < end_; v = next_++) func_(opaque_, v, thread);
  }

  void* opaque_;
  JxlParallelRunFunction func_;
  std::atomic<std::uint32_t> next_;
  std::uint32_t end_;
};

// A decoder on the bytes, run to the event asked for (nullptr when the data ends or is broken first),
// its work shared with a second thread when `threaded`. Colours with an alpha come out straight,
// never premultiplied.
Decoder decoder_at(const std::vector<std::uint8_t>& bytes, int events, JxlDecoderStatus until, bool threaded = false) {
  Decoder d(JxlDecoderCreate(nullptr));
  if (!d || JxlDecoderSubscribeEvents(d.get(), events) != JXL_DEC_SUCCESS ||
      (threaded && JxlDecoderSetParallelRunner(d.get(), TwoThreads::run, nullptr) != JXL_DEC_SUCCESS) ||
      JxlDecoderSetUnpremultiplyAlpha(d.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(d.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
    return nullptr;
  }
  JxlDecoderCloseInput(d.get());
  for (;;) {
    const JxlDecoderStatus s = JxlDecoderProcessInput(d.get());
    if (s == until) return d;
    if (s == JXL_DEC_ERROR || s == JXL_DEC_NEED_MORE_INPUT || s == JXL_DEC_SUCCESS) return nullptr;
  }
}

std::uint64_t working_bytes(const JxlBasicInfo& info) {
  const std::uint64_t pixels = std::uint64_t{info.xsize} * info.ysize;
  // Four float channels while decoding, RGBA at 8 or 16 bits out, three bytes a pixel after.
  return pixels * (16 + 8 + 3);
}

int cicp_primaries(const JxlColorEncoding& e) {
  switch (e.primaries) {
    case JXL_PRIMARIES_SRGB:
      return cicp::kBt709;
    case JXL_PRIMARIES_2100:
      return cicp::kBt2020;
    case JXL_PRIMARIES_P3:
      return e.white_point == JXL_WHITE_POINT_DCI ? 11 : 12;
    default:
      return cicp::kBt2020;  // custom primaries of an HDR picture: taken as BT.2100's
  }
}

class JxlPicture final : public LoadedPicture {
 public:
  JxlPicture(std::vector<std::uint8_t> bytes, const JxlBasicInfo& info)
      : bytes_(std::move(bytes)),
        width_(static_cast<int>(info.xsize)),
        height_(static_cast<int>(info.ysize)),
        grey_(info.num_color_channels == 1),
        original_colours_(info.uses_original_profile != JXL_FALSE) {}

  int width() const override { return width_; }
  int height() const override { return height_; }

  bool decode(int, int, Pixels& out) override {
    Decoder d = decoder_at(bytes_, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE,
                           JXL_DEC_COLOR_ENCODING, true);
    if (!d) return false;
    JxlBasicInfo info;
    if (JxlDecoderGetBasicInfo(d.get(), &info) != JXL_DEC_SUCCESS || static_cast<int>(info.xsize) != width_ ||
        static_cast<int>(info.ysize) != height_) {
      return false;
    }
    std::unique_ptr<ColourConversion> conversion = colours(d.get());
    const bool wide = conversion && conversion->in_bytes() == 8;
    const JxlPixelFormat format{4, wide ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
    out.rgb.resize(pixels * (wide ? 8 : 4));
    for (;;) {
      const JxlDecoderStatus s = JxlDecoderProcessInput(d.get());
      if (s == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
        std::size_t size = 0;
        if (JxlDecoderImageOutBufferSize(d.get(), &format, &size) != JXL_DEC_SUCCESS || size != out.rgb.size() ||
            JxlDecoderSetImageOutBuffer(d.get(), &format, out.rgb.data(), size) != JXL_DEC_SUCCESS) {
          return false;
        }
      } else if (s == JXL_DEC_FULL_IMAGE) {
        break;  // the first frame, composed: the rest of an animation is not decoded
      } else {
        return false;
      }
    }
    d.reset();
    finish_rgba(out.rgb, width_, height_, conversion.get(), false, 1, out);
    return true;
  }

 private:
  // Chooses the colours libjxl decodes to, at the colour-encoding event, and gives the conversion
  // from them to sRGB (nullptr where they are sRGB).
  std::unique_ptr<ColourConversion> colours(JxlDecoder* d) {
    JxlColorEncoding encoded;
    const bool has_encoding =
        JxlDecoderGetColorAsEncodedProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &encoded) == JXL_DEC_SUCCESS;
    const bool hdr = has_encoding && (encoded.transfer_function == JXL_TRANSFER_FUNCTION_PQ ||
                                      encoded.transfer_function == JXL_TRANSFER_FUNCTION_HLG);
    if (!original_colours_ && !hdr) {
      // XYB to sRGB by libjxl itself.
      JxlColorEncoding srgb{};
      srgb.color_space = grey_ ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
      srgb.white_point = JXL_WHITE_POINT_D65;
      srgb.primaries = JXL_PRIMARIES_SRGB;
      srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
      srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
      if (JxlDecoderSetPreferredColorProfile(d, &srgb) == JXL_DEC_SUCCESS) return nullptr;
    }
    if (hdr) {
      if (!original_colours_) JxlDecoderSetPreferredColorProfile(d, &encoded);
      JxlColorEncoding data;
      if (JxlDecoderGetColorAsEncodedProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &data) == JXL_DEC_SUCCESS &&
          !grey_) {
        if (auto tone = hdr_conversion(cicp_primaries(data), static_cast<int>(data.transfer_function))) return tone;
      }
    }
    // The pixels' own profile, as libjxl gives it.
    std::size_t size = 0;
    if (JxlDecoderGetICCProfileSize(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS || size == 0 ||
        size > kMaxProfileBytes) {
      return nullptr;
    }
    std::vector<std::uint8_t> icc(size);
    if (JxlDecoderGetColorAsICCProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, icc.data(), size) !=
        JXL_DEC_SUCCESS) {
      return nullptr;
    }
    return icc_conversion(icc.data(), size, grey_ ? Samples::grey_rgba16 : Samples::rgba16);
  }

  std::vector<std::uint8_t> bytes_;
  int width_, height_;  // as shown
  bool grey_, original_colours_;
};

}  // namespace

std::unique_ptr<LoadedPicture> open_jxl(std::vector<std::uint8_t> bytes) {
  const Decoder d = decoder_at(bytes, JXL_DEC_BASIC_INFO, JXL_DEC_BASIC_INFO);
  JxlBasicInfo info;
  if (!d || JxlDecoderGetBasicInfo(d.get(), &info) != JXL_DEC_SUCCESS) return nullptr;
  if (!acceptable_size(info.xsize, info.ysize) || working_bytes(info) > kMaxJxlWorkingBytes) return nullptr;
  return std::make_unique<JxlPicture>(std::move(bytes), info);
}

std::uint64_t jxl_working_bytes(const std::vector<std::uint8_t>& bytes) {
  const Decoder d = decoder_at(bytes, JXL_DEC_BASIC_INFO, JXL_DEC_BASIC_INFO);
  JxlBasicInfo info;
  return d && JxlDecoderGetBasicInfo(d.get(), &info) == JXL_DEC_SUCCESS ? working_bytes(info) : 0;
}

bool is_jxl(const std::vector<std::uint8_t>& bytes) {
  static const std::uint8_t kContainer[12] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0x0A) return true;
  return bytes.size() >= 12 && std::memcmp(bytes.data(), kContainer, 12) == 0;
}

}  // namespace zel::picture::codecs
