/*
 * Makes the benchmark pictures from noise computed out of nothing but size and seed, so that a
 * rerun gives the same pixels. ensure_pictures skips files already there, has plasma_rgb build the
 * RGB pixels for the rest, and picks the write function for the format. Each write function
 * encodes the whole file in memory and ends in write_file, which puts it under its final name.
 * Because presence is all that is checked, a change to the noise or to an encoder's settings shows
 * only after the old files are deleted.
 */
#include "bench/bench_pictures.h"

#include <avif/avif.h>
#include <gif_lib.h>
#include <jxl/encode.h>
#include <lcms2.h>
#include <spng.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/bmp_file.h"
#include "support/gif_file.h"

namespace zel::bench {
namespace {

// Unsigned products wrap, so the hash is well defined for all inputs. The shifts carry high bits
// down and the products carry low bits up, so that neighbouring lattice points get unrelated
// values.
inline std::uint32_t hash3(std::uint32_t x, std::uint32_t y, std::uint32_t s) {
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ s * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}

// Keeps the top 24 bits, as many as a float holds exactly: the largest result is
// 16777215/16777216. Converting all 32 bits could round up to 1.
inline float unit(std::uint32_t h) { return static_cast<float>(h >> 8) * (1.0f / 16777216.0f); }

// Fractal value noise in [0, 1): octaves of smoothly interpolated random lattices, each half the
// cell size and amplitude of the one before.
void add_fbm(std::vector<float>& out, int w, int h, std::uint32_t seed, float amplitude, float persistence) {
  // The coarsest cell is a third of the longer side. For 6000x4000 it starts at 2000 and halves
  // down to 3.9, which makes ten octaves; the next, 1.95, is below 2 pixels and ends the loop.
  double cell = std::max(w, h) / 3.0;
  float amp = amplitude;
  std::vector<float> lattice, wx;
  std::vector<int> ix;
  for (int octave = 0; cell >= 2.0; ++octave, cell /= 2, amp *= persistence) {
    // One point more for the cell cut off by the truncation and one for its far edge, since the
    // interpolation reads i + 1 and the row below. With w 6000 and cell 2000, gw is 5; x 5999
    // falls in cell 2 and reads points 2 and 3.
    const int gw = static_cast<int>(w / cell) + 2, gh = static_cast<int>(h / cell) + 2;
    lattice.resize(static_cast<std::size_t>(gw) * gh);
    for (int y = 0; y < gh; ++y)
      for (int x = 0; x < gw; ++x)
        lattice[static_cast<std::size_t>(y) * gw + x] = unit(hash3(x, y, seed * 131 + octave));
    ix.resize(w);
    wx.resize(w);
    // Cell index and weight of a column are the same in every row, so they are worked out once per
    // octave.
    for (int x = 0; x < w; ++x) {
      const double fx = x / cell;
      ix[x] = static_cast<int>(fx);
      const float t = static_cast<float>(fx - ix[x]);
      // Smoothstep: the slope is zero at both ends of a cell, so no creases show along the lattice
      // lines. A t of 0.25 becomes 0.15625.
      wx[x] = t * t * (3 - 2 * t);
    }
    for (int y = 0; y < h; ++y) {
      const double fy = y / cell;
      const int iy = static_cast<int>(fy);
      float ty = static_cast<float>(fy - iy);
      ty = ty * ty * (3 - 2 * ty);
      const float* r0 = &lattice[static_cast<std::size_t>(iy) * gw];
      const float* r1 = r0 + gw;
      float* o = &out[static_cast<std::size_t>(y) * w];
      for (int x = 0; x < w; ++x) {
        const int i = ix[x];
        const float a = r0[i] + (r0[i + 1] - r0[i]) * wx[x];
        const float b = r1[i] + (r1[i + 1] - r1[i]) * wx[x];
        // Adds to what is there, so the caller must pass a zeroed buffer of w * h floats. The sum
        // can exceed 1: its limit is amplitude / (1 - persistence).
        o[x] += amp * (a + (b - a) * ty);
      }
    }
  }
}

// The bytes go to a .part file beside the target, which is then renamed, so an interrupted run
// leaves no partial picture that exists() would take for a finished one.
bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

// A Display P3 profile (its primaries, D65, sRGB's curve), as phones tag their photos.
std::vector<std::uint8_t> display_p3_profile() {
  // In the order Little CMS's type 4 expects: exponent, a, b, c, d. It gives (a * x + b) ^ 2.4
  // from d upwards and c * x below.
  const cmsFloat64Number srgb_curve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb_curve);
  // One curve serves all three channels, so it is freed once.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  const cmsCIExyY d65{0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  cmsHPROFILE p = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsFreeToneCurve(curve);
  cmsUInt32Number n = 0;
  // With a null buffer the call only reports the size; the second call fills the vector.
  cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<std::uint8_t> icc(n);
  cmsSaveProfileToMem(p, icc.data(), &n);
  cmsCloseProfile(p);
  return icc;
}

// Baseline or progressive 4:2:0 at quality 90; with `profile`, the Display P3 profile in an APP2
// segment after the SOI.
bool write_jpeg(const std::string& path, const std::vector<std::uint8_t>& rgb, int w, int h, bool progressive,
                bool profile = false) {
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
  // A pitch of 0 means rows without padding. As jpeg starts out null, the library allocates the
  // buffer, which is why tjFree has to release it.
  bool ok = tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, flags) == 0;
  if (ok) {
    // The first two bytes are the SOI marker, which must stay in front; the rest of the stream
    // follows the optional profile.
    std::vector<std::uint8_t> file(jpeg, jpeg + 2);
    if (profile) {
      const std::vector<std::uint8_t> icc = display_p3_profile();
      // The length counts itself (2), the signature with its terminating zero (12) and the two
      // chunk bytes, but not the FF E2 marker. A 600 byte profile gives 616, stored as 02 68. The
      // field has 16 bits, so one segment holds at most 65519 bytes of profile.
      const std::size_t length = icc.size() + 16;
      const std::uint8_t head[] = {0xFF, 0xE2, std::uint8_t(length >> 8), std::uint8_t(length)};
      file.insert(file.end(), head, head + 4);
      const char signature[] = "ICC_PROFILE";
      file.insert(file.end(), signature, signature + 12);
      // Chunk number, then chunk count: the profile is chunk 1 of 1.
      file.push_back(1);
      file.push_back(1);
      file.insert(file.end(), icc.begin(), icc.end());
    }
    file.insert(file.end(), jpeg + 2, jpeg + size);
    ok = write_file(path, file.data(), file.size());
  }
  tjFree(jpeg);
  tjDestroy(tj);
  return ok;
}

bool write_bmp(const std::string& path, const std::vector<std::uint8_t>& rgb, int w, int h) {
  const std::vector<std::uint8_t> file = zel::test::bmp24_file(w, h, rgb);
  return write_file(path, file.data(), file.size());
}

// 6 x 7 x 6 colour cube with 4 x 4 ordered dithering.
bool write_gif(const std::string& path, const std::vector<std::uint8_t>& rgb, int w, int h) {
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The cube fills 252 entries, the last being (5 * 7 + 6) * 6 + 5 = 251. The other four stay
  // black; they are there because a GIF colour table's size is a power of two.
  GifColorType colours[256] = {};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 7; ++g)
      for (int b = 0; b < 6; ++b)
        colours[(r * 7 + g) * 6 + b] = {static_cast<GifByteType>(r * 51), static_cast<GifByteType>(g * 255 / 6),
                                        static_cast<GifByteType>(b * 51)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  const auto level = [](int v, int steps, int dither) {
    // Computes v * (steps - 1) / 255 + dither / 16 in integers, rounded down. With v 100 and 6
    // steps the exact level is 1.96: dither 0 gives 1 and the other fifteen thresholds give 2, so
    // a 4 x 4 block averages close to the true value.
    const int q = (v * (steps - 1) * 16 + dither * 255) / (255 * 16);
    return std::min(q, steps - 1);
  };
  const auto bytes = zel::test::gif_bytes([&](GifFileType* gif) {
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(w);
    for (int y = 0; ok && y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        const int d = kBayer[y & 3][x & 3];
        // The index formula must match the one that filled the palette above.
        line[x] = static_cast<GifPixelType>((level(p[0], 6, d) * 7 + level(p[1], 7, d)) * 6 + level(p[2], 6, d));
      }
      ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
    }
    return ok;
  });
  GifFreeMapObject(map);
  return bytes && write_file(path, bytes->data(), bytes->size());
}

// Truecolour, 8 bits, the encoder's own choice of filter per row and zlib's default level: what
// image editors and screenshot tools write.
bool write_png(const std::string& path, const std::vector<std::uint8_t>& rgb, int w, int h) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (!ctx) return false;
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(w);
  ihdr.height = static_cast<std::uint32_t>(h);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  std::size_t size = 0;
  int err = 0;
  void* png = nullptr;
  // Output to a buffer has to be chosen before encoding starts. SPNG_FMT_PNG says that the pixels
  // already have the header's layout, so rgb must hold exactly w * h * 3 bytes.
  if (spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1) == 0 && spng_set_ihdr(ctx, &ihdr) == 0 &&
      spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0)
    png = spng_get_png_buffer(ctx, &size, &err);
  const bool ok = png && err == 0 && write_file(path, static_cast<const std::uint8_t*>(png), size);
  // The buffer from spng_get_png_buffer belongs to the caller, not to the context; it is null here
  // if an earlier step failed.
  std::free(png);
  spng_ctx_free(ctx);
  return ok;
}

// Lossy at quality 90, as the JPEGs.
bool write_webp(const std::string& path, const std::vector<std::uint8_t>& rgb, int w, int h) {
  std::uint8_t* webp = nullptr;
  const std::size_t size = WebPEncodeRGB(rgb.data(), w, h, w * 3, 90.f, &webp);
  const bool ok = size > 0 && write_file(path, webp, size);
  WebPFree(webp);
  return ok;
}

// 4:2:0 at 8 bits, quantizer 20 of 63 (about a JPEG's quality 90), as cameras and converters write
// them; libaom at speed 8, so that making the picture takes seconds.
bool write_avif(const std::string& path, const std::vector<std::uint8_t>& rgb, int w, int h) {
  avifImage* image = avifImageCreate(w, h, 8, AVIF_PIXEL_FORMAT_YUV420);
  avifRGBImage in;
  // Takes size and depth from the image but assumes RGBA, so format, pixels and row size are set
  // after it.
  avifRGBImageSetDefaults(&in, image);
  in.format = AVIF_RGB_FORMAT_RGB;
  in.pixels = const_cast<std::uint8_t*>(rgb.data());
  in.rowBytes = static_cast<std::uint32_t>(w) * 3;
  avifEncoder* encoder = avifEncoderCreate();
  encoder->codecChoice = AVIF_CODEC_CHOICE_AOM;
  encoder->speed = 8;
  encoder->maxThreads = 4;
  // Equal bounds leave the encoder no room to vary the quantizer.
  encoder->minQuantizer = encoder->maxQuantizer = 20;
  avifRWData out = AVIF_DATA_EMPTY;
  // The conversion fills the YUV planes that the encoder reads, so it comes first. A failure skips
  // the remaining steps, but the cleanup below still runs.
  const bool ok = avifImageRGBToYUV(image, &in) == AVIF_RESULT_OK &&
                  avifEncoderWrite(encoder, image, &out) == AVIF_RESULT_OK && write_file(path, out.data, out.size);
  avifRWDataFree(&out);
  avifEncoderDestroy(encoder);
  avifImageDestroy(image);
  return ok;
}

// Lossy at distance 1 (what cjxl writes by default, visually lossless), effort 3 so that making the
// picture takes seconds, in sRGB.
bool write_jxl(const std::string& path, const std::vector<std::uint8_t>& rgb, int w, int h) {
  JxlEncoder* enc = JxlEncoderCreate(nullptr);
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = static_cast<std::uint32_t>(w);
  info.ysize = static_cast<std::uint32_t>(h);
  info.bits_per_sample = 8;
  // Lets the encoder convert to its own XYB colour space, as its lossy mode does.
  info.uses_original_profile = JXL_FALSE;
  JxlColorEncoding srgb;
  JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
  // The settings belong to the encoder and go with JxlEncoderDestroy.
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
  const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  bool ok = JxlEncoderSetBasicInfo(enc, &info) == JXL_ENC_SUCCESS &&
            JxlEncoderSetColorEncoding(enc, &srgb) == JXL_ENC_SUCCESS &&
            JxlEncoderSetFrameDistance(settings, 1.0f) == JXL_ENC_SUCCESS &&
            JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 3) == JXL_ENC_SUCCESS &&
            JxlEncoderAddImageFrame(settings, &format, rgb.data(), rgb.size()) == JXL_ENC_SUCCESS;
  // Announces that no more frames follow, which the encoder must know to finish the file.
  JxlEncoderCloseInput(enc);
  std::vector<std::uint8_t> out(1 << 20);
  std::uint8_t* next = out.data();
  std::size_t avail = out.size();
  JxlEncoderStatus s = JXL_ENC_ERROR;
  while (ok && (s = JxlEncoderProcessOutput(enc, &next, &avail)) == JXL_ENC_NEED_MORE_OUTPUT) {
    // Growing the vector may move it, so the write position is kept as an offset and next is
    // rebuilt from it. From a full 1 MiB buffer, used is 1048576 and as much again becomes
    // available.
    const std::size_t used = static_cast<std::size_t>(next - out.data());
    out.resize(out.size() * 2);
    next = out.data() + used;
    avail = out.size() - used;
  }
  JxlEncoderDestroy(enc);
  return ok && s == JXL_ENC_SUCCESS && write_file(path, out.data(), static_cast<std::size_t>(next - out.data()));
}

// An empty file counts as missing and is made again. Neither format nor dimensions are compared.
bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

}  // namespace

std::vector<std::uint8_t> plasma_rgb(int w, int h, std::uint32_t seed) {
  const std::size_t n = static_cast<std::size_t>(w) * h;
  std::vector<float> lum(n, 0.f), cr(n, 0.f), cb(n, 0.f);
  // Three seeds per picture give each channel its own noise: seed 1 uses 4 to 6, seed 2 uses 7 to
  // 9. Persistence 0.68 keeps more fine detail in the luma; ten octaves of it sum to at most 3.06,
  // hence a mean near 1.5, against 1.0 for the chroma.
  add_fbm(lum, w, h, seed * 3 + 1, 1.0f, 0.68f);
  add_fbm(cr, w, h, seed * 3 + 2, 1.0f, 0.5f);
  add_fbm(cb, w, h, seed * 3 + 3, 1.0f, 0.5f);
  std::vector<std::uint8_t> rgb(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    // The octave sums centre near 1.5 (luma) and 1.0 (chroma); spread them over the range.
    const float l = (lum[i] - 1.5f) * 200.f + 128.f;
    // With lum 1.7, cr 1.25, cb 0.9 and no grain, l is 168, r is 40 and b is -16, which gives the
    // pixel 208, 159, 152.
    const float r = (cr[i] - 1.0f) * 160.f, b = (cb[i] - 1.0f) * 160.f;
    // One grain value, from -12 to just under 12, goes to all three channels, so it changes
    // brightness and not hue.
    const std::uint32_t g = hash3(static_cast<std::uint32_t>(i), 7, seed);
    const float grain = (unit(g) - 0.5f) * 24.f;
    const float rgbv[3] = {l + r + grain, l - 0.3f * r - 0.2f * b + grain, l + b + grain};
    // Clamping comes before the rounding: 255 + 0.5 still truncates to 255, so the cast cannot
    // overflow.
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = static_cast<std::uint8_t>(std::clamp(rgbv[c], 0.f, 255.f) + 0.5f);
  }
  return rgb;
}

// Order and names matter to zel_bench: it takes the first picture for the centred, unflushed and
// desk runs, and looks up fhd.jpg by name for the folder runs, falling back to the last.
std::vector<BenchPicture> bench_pictures(bool small) {
  if (small) {
    return {{"small_base.jpg", 480, 320, Format::JpegBaseline},
            {"small_prog.jpg", 480, 320, Format::JpegProgressive},
            {"small.bmp", 400, 300, Format::Bmp24},
            {"small.gif", 160, 120, Format::Gif},
            {"small.png", 400, 300, Format::Png},
            {"small.webp", 400, 300, Format::WebpLossy},
            {"small.avif", 400, 300, Format::Avif},
            {"small.jxl", 400, 300, Format::Jxl}};
  }
  // The first two have the same size, and so the same pixels and encoder settings; they differ
  // only in the embedded profile.
  return {{"24mp_base.jpg", 6000, 4000, Format::JpegBaseline},
          {"24mp_p3.jpg", 6000, 4000, Format::JpegBaselineP3},
          {"24mp_prog.jpg", 6000, 4000, Format::JpegProgressive},
          {"12mp.jpg", 4000, 3000, Format::JpegBaseline},
          {"12mp.bmp", 4000, 3000, Format::Bmp24},
          {"fhd.jpg", 1920, 1080, Format::JpegBaseline},
          {"vga.gif", 640, 480, Format::Gif},
          {"4k.png", 3840, 2160, Format::Png},
          {"4k.webp", 3840, 2160, Format::WebpLossy},
          {"4k.avif", 3840, 2160, Format::Avif},
          {"4k.jxl", 3840, 2160, Format::Jxl}};
}

bool ensure_srgb_profile(const std::string& folder) {
  const std::string path = folder + "/srgb.icc";
  if (exists(path)) return true;
  ::mkdir(folder.c_str(), 0755);
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  cmsUInt32Number n = 0;
  // If no profile was made, n stays 0, the vector is empty and ok keeps the next line from using
  // it.
  bool ok = p && cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<std::uint8_t> icc(n);
  ok = ok && cmsSaveProfileToMem(p, icc.data(), &n) && write_file(path, icc.data(), n);
  if (p) cmsCloseProfile(p);
  return ok;
}

// The result of mkdir is ignored because the folder may already exist; if it cannot be made,
// writing the first missing picture fails. Only the last level of the path is created.
bool ensure_pictures(const std::string& folder, const std::vector<BenchPicture>& pictures) {
  ::mkdir(folder.c_str(), 0755);
  for (const BenchPicture& p : pictures) {
    const std::string path = folder + "/" + p.name;
    if (exists(path)) continue;
    std::fprintf(stderr, "making %s (%dx%d)\n", path.c_str(), p.width, p.height);
    // The seed depends on the size alone, 15200 for 480x320, so pictures of equal size show the
    // same content in every format.
    const auto rgb = plasma_rgb(p.width, p.height, static_cast<std::uint32_t>(p.width * 31 + p.height));
    bool ok = false;
    switch (p.format) {
      case Format::JpegBaseline:
        ok = write_jpeg(path, rgb, p.width, p.height, false);
        break;
      case Format::JpegProgressive:
        ok = write_jpeg(path, rgb, p.width, p.height, true);
        break;
      case Format::JpegBaselineP3:
        ok = write_jpeg(path, rgb, p.width, p.height, false, true);
        break;
      case Format::Bmp24:
        ok = write_bmp(path, rgb, p.width, p.height);
        break;
      case Format::Gif:
        ok = write_gif(path, rgb, p.width, p.height);
        break;
      case Format::Png:
        ok = write_png(path, rgb, p.width, p.height);
        break;
      case Format::WebpLossy:
        ok = write_webp(path, rgb, p.width, p.height);
        break;
      case Format::Avif:
        ok = write_avif(path, rgb, p.width, p.height);
        break;
      case Format::Jxl:
        ok = write_jxl(path, rgb, p.width, p.height);
        break;
    }
    // Stops at the first failure; pictures already written stay and are skipped on the next run.
    if (!ok) return false;
  }
  return true;
}

}  // namespace zel::bench
