// JPEG Exif orientation: a photo stands as its orientation tag says, at its own size and at the
// scaled sizes the decoder picks; a tag that is missing, damaged or unknown leaves it as stored.
//
// Fixtures (tests/fixtures/exif-orientation/SOURCES.md): one landscape and one portrait photo, each
// stored in the eight orientations with the tag that stands it upright again (and once with the
// invalid value 0, stored upright).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "picture/codecs/decoders.h"
#include "picture_testing.h"

namespace zel::picture {
namespace {

using codecs::open_picture;
using testing::packed;
using testing::psnr;

std::vector<std::uint8_t> photo(const std::string& name) {
  std::ifstream in(std::string(ZEL_FIXTURES_DIR) + "/exif-orientation/" + name + ".jpg", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each photo was encoded on its own from a turned copy: the same picture up to JPEG noise. Measured
// on these 225 x 150 photos: at their own size 29.4 dB and more; decoded at n/8, 19.9 dB and more,
// as the 8 x 8 blocks of a turned copy fall on other pixels and are scaled each on its own. A photo
// left turned or mirrored lands at 14.4 dB and less.
constexpr double kSamePicture = 28;
constexpr double kSameScaledPicture = 18;
constexpr double kOtherPicture = 15;

struct Decoded {
  bool ok = false;
  Pixels px;
};
Decoded decode(const std::vector<std::uint8_t>& file, int want_w, int want_h) {
  Decoded d;
  auto pic = open_picture(file);
  if (pic) d.ok = pic->decode(want_w, want_h, d.px);
  return d;
}

std::vector<std::uint8_t> without_exif(std::vector<std::uint8_t> f, std::size_t& at);

struct OrientationCase {
  const char* set;  // "landscape" or "portrait"
  int orientation;
};

class EveryOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(EveryOrientation, StandsAsTheUprightPhotoAtEveryDecodedSize) {
  const auto& c = GetParam();
  const auto upright_file = photo(std::string(c.set) + "-1");
  const auto file = photo(std::string(c.set) + "-" + std::to_string(c.orientation));
  auto upright = open_picture(upright_file);
  auto pic = open_picture(file);
  ASSERT_NE(upright, nullptr);
  ASSERT_NE(pic, nullptr);
  const int w = upright->width(), h = upright->height();
  ASSERT_EQ(pic->width(), w);
  ASSERT_EQ(pic->height(), h);
  // Wanted sizes in the axes the photo is shown in: the decoder scales at n/8 of the stored size, so
  // the choice must be made after swapping them for the turned ones.
  const std::pair<int, int> wanted[] = {{w, h}, {w / 2, h / 2}, {w / 4, h / 4}, {w / 8, h / 8}, {w, 1}, {1, h}};
  for (const auto& [want_w, want_h] : wanted) {
    const Decoded want = decode(upright_file, want_w, want_h), got = decode(file, want_w, want_h);
    ASSERT_TRUE(want.ok && got.ok) << want_w << "x" << want_h;
    ASSERT_EQ(got.px.width, want.px.width) << "wanted " << want_w << "x" << want_h;
    ASSERT_EQ(got.px.height, want.px.height) << "wanted " << want_w << "x" << want_h;
    EXPECT_EQ(got.px.stride, got.px.width * 3);
    EXPECT_GE(psnr(packed(got.px), packed(want.px)), want.px.width == w ? kSamePicture : kSameScaledPicture)
        << "wanted " << want_w << "x" << want_h;
  }
  // The test has teeth: read as stored, a turned or mirrored photo is not the upright one.
  if (c.orientation >= 2) {
    std::size_t at = 0;
    const Decoded stored = decode(without_exif(file, at), w, h), want = decode(upright_file, w, h);
    ASSERT_TRUE(stored.ok);
    if (stored.px.width == want.px.width) {
      EXPECT_LT(psnr(packed(stored.px), packed(want.px)), kOtherPicture);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Photos, EveryOrientation, ::testing::ValuesIn([] {
                           std::vector<OrientationCase> cases;
                           for (const char* set : {"landscape", "portrait"}) {
                             for (int o = 0; o <= 8; ++o) cases.push_back({set, o});  // 0: invalid, as stored
                           }
                           return cases;
                         }()),
                         [](const auto& info) {
                           return std::string(info.param.set) + std::to_string(info.param.orientation);
                         });

// ---------------------------------------------------------------------------------------------
// Exif segments made here, in either byte order, put into landscape-6.jpg in place of its own. Its
// pixels are stored turned (150 x 225); orientation 6 stands them upright (225 x 150).

// The file's segments with its Exif APP1 taken out, and where it was.
std::vector<std::uint8_t> without_exif(std::vector<std::uint8_t> f, std::size_t& at) {
  std::size_t i = 2;
  while (i + 4 <= f.size() && f[i] == 0xFF) {
    const std::size_t length = (std::size_t{f[i + 2]} << 8) | f[i + 3];
    if (f[i + 1] == 0xE1 && std::memcmp(&f[i + 4], "Exif", 4) == 0) {
      f.erase(f.begin() + i, f.begin() + i + 2 + length);
      at = i;
      return f;
    }
    i += 2 + length;
  }
  at = 2;
  return f;
}

std::vector<std::uint8_t> app1(const std::vector<std::uint8_t>& payload) {
  const std::size_t length = payload.size() + 2;
  std::vector<std::uint8_t> s(2 + length);
  s[0] = 0xFF;
  s[1] = 0xE1;
  s[2] = static_cast<std::uint8_t>(length >> 8);
  s[3] = static_cast<std::uint8_t>(length);
  std::copy(payload.begin(), payload.end(), s.begin() + 4);
  return s;
}

// landscape-6.jpg with these segments where its Exif segment was.
std::vector<std::uint8_t> with_segments(const std::vector<std::vector<std::uint8_t>>& segments) {
  std::size_t at = 0;
  auto f = without_exif(photo("landscape-6"), at);
  for (auto s = segments.rbegin(); s != segments.rend(); ++s) f.insert(f.begin() + at, s->begin(), s->end());
  return f;
}

// A TIFF structure written in one byte order.
struct Tiff {
  bool little = false;
  std::vector<std::uint8_t> bytes;
  void u16(std::uint32_t v) {
    if (little) {
      bytes.insert(bytes.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    } else {
      bytes.insert(bytes.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    }
  }
  void u32(std::uint32_t v) {
    if (little) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    } else {
      u16(v >> 16);
      u16(v & 0xFFFF);
    }
  }
  // A directory entry holding one SHORT (left-aligned in its 4-byte value field).
  void short_entry(std::uint32_t tag, std::uint32_t value, std::uint32_t type = 3) {
    u16(tag);
    u16(type);
    u32(1);
    u16(value);
    u16(0);
  }
};

// "Exif\0\0", the TIFF header and IFD0 with the orientation among a few other tags. The knobs bend
// one thing each.
struct MadeExif {
  bool little = false;
  std::uint32_t orientation = 6;
  std::uint32_t type = 3;  // SHORT
  std::uint32_t magic = 42;
  const char* order_marker = nullptr;  // in place of "II" / "MM"
  std::uint32_t ifd0 = 8;
  std::uint32_t entries = 0;         // in place of the true count
  bool orientation_in_ifd1 = false;  // the thumbnail's directory instead of the picture's
  std::size_t cut = 0;               // keep only this many bytes of the TIFF structure
};

std::vector<std::uint8_t> exif_payload(const MadeExif& e) {
  Tiff t{e.little, {}};
  const char* marker = e.order_marker ? e.order_marker : e.little ? "II" : "MM";
  t.bytes = {static_cast<std::uint8_t>(marker[0]), static_cast<std::uint8_t>(marker[1])};
  t.u16(e.magic);
  t.u32(e.ifd0);
  // IFD0 at 8: resolution unit, orientation (unless in IFD1), YCbCr positioning.
  const std::uint32_t count = e.orientation_in_ifd1 ? 2 : 3;
  t.u16(e.entries ? e.entries : count);
  t.short_entry(0x0128, 2);
  if (!e.orientation_in_ifd1) t.short_entry(0x0112, e.orientation, e.type);
  t.short_entry(0x0213, 1);
  const std::uint32_t ifd1 = 8 + 2 + 12 * count + 4;
  t.u32(e.orientation_in_ifd1 ? ifd1 : 0);
  if (e.orientation_in_ifd1) {
    t.u16(1);
    t.short_entry(0x0112, e.orientation, e.type);
    t.u32(0);
  }
  if (e.cut) t.bytes.resize(e.cut);
  std::vector<std::uint8_t> p(6 + t.bytes.size());
  std::memcpy(p.data(), "Exif\0\0", 6);
  std::copy(t.bytes.begin(), t.bytes.end(), p.begin() + 6);
  return p;
}

std::vector<std::uint8_t> with_exif(const MadeExif& e) { return with_segments({app1(exif_payload(e))}); }

TEST(JpegOrientationTag, ReadInEitherByteOrderAndIgnoredWhenDamaged) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    bool upright;
  };
  const std::vector<std::uint8_t> xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e',
                                         '.', 'c', 'o', 'm', '/', 'x', 'a', 'p', '/', '1', '.', '0', '/', 0};
  const Case cases[] = {
      {"BigEndian", with_exif({}), true},
      {"LittleEndian", with_exif({.little = true}), true},
      {"DirectoryElsewhere",
       [] {
         // IFD0 after 6 unused bytes: its offset is followed, not assumed.
         auto p = exif_payload({.ifd0 = 14});
         p.insert(p.begin() + 6 + 8, 6, 0xEE);
         return with_segments({app1(p)});
       }(),
       true},
      {"AfterAnXmpSegment", with_segments({app1(xmp), app1(exif_payload({.little = true}))}), true},
      {"NoExifSegment", with_segments({}), false},
      {"Value0", with_exif({.orientation = 0}), false},
      {"Value9", with_exif({.little = true, .orientation = 9}), false},
      {"Value65535", with_exif({.orientation = 65535}), false},
      {"StoredAsLong", with_exif({.type = 4}), false},
      {"ByteOrderMarkerWrong", with_exif({.order_marker = "IM"}), false},
      {"ByteOrderMarkerOfTheOtherOrder", with_exif({.little = true, .order_marker = "MM"}), false},
      {"TiffMagicWrong", with_exif({.magic = 43}), false},
      {"Ifd0OffsetPastTheEnd", with_exif({.ifd0 = 0xFFFFFFF0}), false},
      {"Ifd0OffsetAtTheLastByte", with_exif({.ifd0 = 49}), false},  // the structure is 50 bytes
      {"EntryCountPastTheEnd", with_exif({.little = true, .entries = 5000}), false},
      {"SegmentCutInTheOrientation", with_exif({.cut = 8 + 2 + 12 + 9}), false},
      {"SegmentCutInTheHeader", with_exif({.cut = 5}), false},
      {"OnlyTheThumbnailIsTurned", with_exif({.orientation_in_ifd1 = true}), false},
      {"NotExif", with_segments({app1({'E', 'x', 'i', 'f', 'x', 'x', 'M', 'M', 0, 42, 0, 0, 0, 8})}), false},
  };
  std::size_t at = 0;
  const Decoded stored = decode(without_exif(photo("landscape-6"), at), 1000, 1000);
  const Decoded upright = decode(photo("landscape-1"), 1000, 1000);
  ASSERT_TRUE(stored.ok && upright.ok);
  ASSERT_EQ(stored.px.width, 150);
  ASSERT_EQ(upright.px.width, 225);
  for (const Case& c : cases) {
    auto pic = open_picture(c.file);
    ASSERT_NE(pic, nullptr) << c.name;
    EXPECT_EQ(pic->width(), c.upright ? 225 : 150) << c.name;
    EXPECT_EQ(pic->height(), c.upright ? 150 : 225) << c.name;
    Pixels px;
    ASSERT_TRUE(pic->decode(pic->width(), pic->height(), px)) << c.name;
    if (c.upright) {
      ASSERT_EQ(px.width, 225) << c.name;
      EXPECT_GE(psnr(packed(px), packed(upright.px)), kSamePicture) << c.name;
    } else {
      EXPECT_EQ(packed(px), packed(stored.px)) << c.name;
    }
  }
}

TEST(JpegOrientationTag, EveryCutOfTheSegmentReadsWithinIt) {
  // Under the sanitizers: whatever length the TIFF structure is cut to, nothing is read past it,
  // and the photo is either upright (the orientation entry was whole) or as stored.
  const std::size_t whole = exif_payload({}).size() - 6;
  for (const bool little : {false, true}) {
    for (std::size_t cut = 1; cut <= whole; ++cut) {
      auto pic = open_picture(with_exif({.little = little, .cut = cut}));
      ASSERT_NE(pic, nullptr) << cut;
      // IFD0 ends at 8 + 2 + 3 x 12 = 46: only then is the directory whole.
      EXPECT_EQ(pic->width(), cut >= 46 ? 225 : 150) << "cut to " << cut << (little ? " little" : " big");
    }
  }
}

}  // namespace
}  // namespace zel::picture
