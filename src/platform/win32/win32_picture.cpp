// Pictures through Windows Imaging Component: BMP, JPEG and GIF as the system decodes them.
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_text.h"

#include <wincodec.h>

#include <new>

namespace zel::platform::win32 {

namespace {

template <class T>
class Com {
 public:
  Com() = default;
  ~Com() { reset(); }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  Com(Com&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** put() {
    reset();
    return &p_;
  }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

class WicPicture : public LoadedPicture {
 public:
  WicPicture(IWICImagingFactory* factory, Com<IWICBitmapDecoder> decoder, Com<IWICBitmapFrameDecode> frame,
             UINT w, UINT h)
      : factory_(factory), decoder_(std::move(decoder)), frame_(std::move(frame)), w_(w), h_(h) {}

  int width() const override { return static_cast<int>(w_); }
  int height() const override { return static_cast<int>(h_); }

  // Always at the picture's own size: the system's JPEG decoder offers no cheaper smaller decode
  // through the interfaces the toolchain declares (IWICBitmapSourceTransform is missing there).
  bool decode(int /*want_w*/, int /*want_h*/, Pixels& out) override {
    try {
      return full_decode(out);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

 private:
  bool full_decode(Pixels& out) {
    // Wine converts indexed pictures (GIF) only to 32 bits a pixel: 24 first, 32 where that fails.
    return convert(GUID_WICPixelFormat24bppBGR, 3, out) || convert(GUID_WICPixelFormat32bppBGRA, 4, out);
  }

  bool convert(const WICPixelFormatGUID& format, UINT bytes_per_pixel, Pixels& out) {
    Com<IWICFormatConverter> converter;
    if (FAILED(factory_->CreateFormatConverter(converter.put()))) return false;
    if (FAILED(converter->Initialize(frame_.get(), format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
      return false;
    const UINT stride = w_ * bytes_per_pixel;
    const unsigned long long bytes = static_cast<unsigned long long>(stride) * h_;
    if (bytes > 0xFFFFFFFFull) return false;
    out.rgb.resize(static_cast<std::size_t>(bytes));
    if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(bytes), out.rgb.data()))) return false;
    if (bytes_per_pixel == 4) {
      // Packs each row to 3 bytes a pixel, in place: a row never outruns the one it is read from.
      const UINT packed = w_ * 3;
      for (UINT y = 0; y < h_; ++y) {
        const std::uint8_t* src = out.rgb.data() + static_cast<std::size_t>(y) * stride;
        std::uint8_t* dst = out.rgb.data() + static_cast<std::size_t>(y) * packed;
        for (UINT x = 0; x < w_; ++x) {
          dst[x * 3] = src[x * 4];
          dst[x * 3 + 1] = src[x * 4 + 1];
          dst[x * 3 + 2] = src[x * 4 + 2];
        }
      }
      out.rgb.resize(static_cast<std::size_t>(packed) * h_);
      finish(out, w_, h_, packed);
      return true;
    }
    finish(out, w_, h_, stride);
    return true;
  }

  // The system hands out blue-green-red; the canvas takes red-green-blue.
  static void finish(Pixels& out, UINT w, UINT h, UINT stride) {
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.stride = static_cast<int>(stride);
    for (UINT y = 0; y < h; ++y) {
      std::uint8_t* p = out.rgb.data() + static_cast<std::size_t>(y) * stride;
      for (UINT x = 0; x < w; ++x, p += 3) std::swap(p[0], p[2]);
    }
  }

  IWICImagingFactory* factory_;
  Com<IWICBitmapDecoder> decoder_;
  Com<IWICBitmapFrameDecode> frame_;
  UINT w_, h_;
};

}  // namespace

std::unique_ptr<LoadedPicture> Win32Platform::load_picture(const std::string& path) {
  if (!wic_factory_) {
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&wic_factory_)))) {
      wic_factory_ = nullptr;
      return nullptr;
    }
  }
  Com<IWICBitmapDecoder> decoder;
  if (FAILED(wic_factory_->CreateDecoderFromFilename(widen(path).c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, decoder.put())))
    return nullptr;
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.put()))) return nullptr;
  UINT w = 0, h = 0;
  if (FAILED(frame->GetSize(&w, &h))) return nullptr;
  // Absurd declared sizes are refused before any memory is taken for them.
  if (w == 0 || h == 0 || w > static_cast<UINT>(kMaxPictureSide) || h > static_cast<UINT>(kMaxPictureSide) ||
      static_cast<std::int64_t>(w) * h > kMaxPicturePixels)
    return nullptr;
  return std::make_unique<WicPicture>(wic_factory_, std::move(decoder), std::move(frame), w, h);
}

}  // namespace zel::platform::win32
