// The memo record: writing it, reading it as the plain reader does, and the UTF-8 tail that keeps
// quotes and characters outside the code page.
#include "memo/memo_record.h"

#include "text/cp932.h"

#include <algorithm>
#include <array>

namespace zel::memo_record {

namespace {

constexpr char kQuote = '"';
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64_encode(const std::string& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t k = 0;
  for (; k + 3 <= in.size(); k += 3) {
    const std::uint32_t v = (static_cast<std::uint8_t>(in[k]) << 16) | (static_cast<std::uint8_t>(in[k + 1]) << 8) |
                            static_cast<std::uint8_t>(in[k + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  if (k + 1 == in.size()) {
    const std::uint32_t v = static_cast<std::uint8_t>(in[k]) << 16;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += "==";
  } else if (k + 2 == in.size()) {
    const std::uint32_t v = (static_cast<std::uint8_t>(in[k]) << 16) | (static_cast<std::uint8_t>(in[k + 1]) << 8);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Only the form base64_encode writes: whole groups of four, "=" only as padding, no stray bits.
std::optional<std::string> base64_decode(std::string_view in) {
  if (in.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(in.size() / 4 * 3);
  for (std::size_t k = 0; k < in.size(); k += 4) {
    const bool last = k + 4 == in.size();
    const int pad = last ? (in[k + 3] == '=') + (in[k + 2] == '=' && in[k + 3] == '=') : 0;
    std::array<int, 4> v{};
    for (int j = 0; j < 4 - pad; ++j) {
      v[j] = base64_value(in[k + j]);
      if (v[j] < 0) return std::nullopt;
    }
    const std::uint32_t bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>((bits >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((bits >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(bits & 0xFF);
    if ((pad == 1 && (bits & 0xFF) != 0) || (pad == 2 && (bits & 0xFFFF) != 0)) return std::nullopt;
  }
  return out;
}

// Whether the code page holds the text both ways: out to the code page and back gives it unchanged.
bool round_trips(platform::Platform& sys, const std::string& text) {
  const auto cp932 = sys.to_cp932(text);
  if (!cp932) return false;
  const auto back = sys.from_cp932(*cp932);
  return back && *back == text;
}

// The nearest code page 932 form of characters it does not hold both ways: the characters that
// other tables of Shift_JIS read where code page 932 has a neighbour (the wave dash is what a JIS
// table makes of 0x8160), a few more of the same look, and the double quote the record cannot hold.
struct Nearest {
  char32_t c;
  const char* bytes;
};
constexpr Nearest kNearest[] = {
    {U'"', "\x81\x68"},       // ” right double quotation mark
    {U'\u00A0', " "},         // no-break space
    {U'\u00A2', "\x81\x91"},  // ￠
    {U'\u00A3', "\x81\x92"},  // ￡
    {U'\u00A5', "\x81\x8F"},  // ￥
    {U'\u00A6', "\xFA\x55"},  // ￤
    {U'\u00AC', "\x81\xCA"},  // ￢
    {U'\u2014', "\x81\x5C"},  // ― horizontal bar
    {U'\u2016', "\x81\x61"},  // ∥
    {U'\u203E', "\x81\x50"},  // ￣
    {U'\u2212', "\x81\x7C"},  // －
    {U'\u301C', "\x81\x60"},  // ～
    {U'\u3094', "\x83\x94"},  // ヴ for ゔ
};
constexpr char kNoForm = '?';

// The code point of one UTF-8 character (the program's texts are valid UTF-8).
char32_t code_point(std::string_view c) {
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<std::uint8_t>(c[k])); };
  if (c.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (c.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  if (c.size() == 4) return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  return b(0);
}

void append_nearest(std::string& out, std::string_view c) {
  const char32_t cp = code_point(c);
  for (const Nearest& n : kNearest) {
    if (n.c == cp) {
      out += n.bytes;
      return;
    }
  }
  out += kNoForm;
}

// Appends text[begin, end) in the code page, halving a part that holds a character the code page
// does not until that character stands alone: a text with a few such characters costs a few
// conversions of its parts, not one for each character. Both ends are character boundaries.
void append_readable(platform::Platform& sys, const std::string& text, std::size_t begin, std::size_t end,
                     std::string& out, bool& exact) {
  if (begin == end) return;
  const std::string part = text.substr(begin, end - begin);
  if (part.find('"') == std::string::npos && round_trips(sys, part)) {
    out += *sys.to_cp932(part);
    return;
  }
  std::size_t mid = begin + (end - begin) / 2;
  while (mid > begin && (static_cast<std::uint8_t>(text[mid]) & 0xC0) == 0x80) --mid;
  if (mid == begin) {
    // One character: the first one of the part.
    std::size_t next = begin + 1;
    while (next < end && (static_cast<std::uint8_t>(text[next]) & 0xC0) == 0x80) ++next;
    if (next < end) {
      append_readable(sys, text, begin, next, out, exact);
      append_readable(sys, text, next, end, out, exact);
      return;
    }
    append_nearest(out, part);
    exact = false;
    return;
  }
  append_readable(sys, text, begin, mid, out, exact);
  append_readable(sys, text, mid, end, out, exact);
}

// The code page's bytes as UTF-8. Bytes the system cannot convert become U+FFFD one character at a
// time, so that the rest of a text written by another program still comes through.
std::string from_code_page(platform::Platform& sys, const std::string& ansi) {
  if (auto whole = sys.from_cp932(ansi)) return *whole;
  std::string out;
  std::size_t k = 0;
  while (k < ansi.size()) {
    const std::size_t n = text::cp932::char_length(ansi, k);
    const auto one = sys.from_cp932(ansi.substr(k, n));
    out += one ? *one : "\xEF\xBF\xBD";
    k += n;
  }
  return out;
}

bool is_line_end(std::uint8_t b) { return b == '\r' || b == '\n'; }

}  // namespace

std::size_t plain_prefix_size(platform::Platform& sys, const std::string& text) {
  const std::size_t limit = std::min(text.find(kQuote), text.size());
  const std::string candidate = text.substr(0, limit);
  if (round_trips(sys, candidate)) return limit;
  // A prefix the code page holds is held with every shorter prefix, so the longest one is found by
  // halving over the character boundaries. Empty is always held; the whole candidate is not.
  std::vector<std::size_t> ends{0};
  for (std::size_t k = 0; k < limit;) {
    ++k;
    while (k < limit && (static_cast<std::uint8_t>(text[k]) & 0xC0) == 0x80) ++k;
    ends.push_back(k);
  }
  std::size_t held = 0, not_held = ends.size() - 1;
  while (not_held - held > 1) {
    const std::size_t mid = held + (not_held - held) / 2;
    if (round_trips(sys, text.substr(0, ends[mid])))
      held = mid;
    else
      not_held = mid;
  }
  return ends[held];
}

std::string readable_part(platform::Platform& sys, const std::string& text, bool* exact) {
  std::string out;
  bool all_held = true;
  append_readable(sys, text, 0, text.size(), out, all_held);
  if (exact) *exact = all_held;
  return out;
}

std::vector<std::uint8_t> encode(platform::Platform& sys, const std::string& text) {
  bool exact = true;
  const std::string readable = readable_part(sys, text, &exact);
  std::string record;
  record.reserve(readable.size() + 4);
  record += kQuote;
  record += readable;
  record += kQuote;
  if (!exact) {
    record += kTailMarker;
    record += base64_encode(text);
  }
  record += "\r\n";
  return {record.begin(), record.end()};
}

std::optional<Field> read_field(std::span<const std::uint8_t> bytes) {
  std::size_t k = 0;
  while (k < bytes.size() && bytes[k] == ' ') ++k;
  if (k == bytes.size()) return std::nullopt;
  Field f;
  if (bytes[k] == kQuote) {
    f.quoted = true;
    ++k;
    const std::size_t start = k;
    while (k < bytes.size() && bytes[k] != kQuote) ++k;
    f.ansi.assign(bytes.begin() + start, bytes.begin() + k);
    if (k < bytes.size()) ++k;  // the closing quote
    const std::size_t rest = k;
    while (k < bytes.size() && !is_line_end(bytes[k])) ++k;
    f.rest_of_line.assign(bytes.begin() + rest, bytes.begin() + k);
  } else {
    const std::size_t start = k;
    while (k < bytes.size() && bytes[k] != ',' && !is_line_end(bytes[k])) ++k;
    f.ansi.assign(bytes.begin() + start, bytes.begin() + k);
  }
  return f;
}

std::optional<std::string> decode(platform::Platform& sys, std::span<const std::uint8_t> bytes) {
  auto field = read_field(bytes);
  if (!field) return std::nullopt;
  const std::string_view rest = field->rest_of_line;
  if (field->quoted && rest.starts_with(kTailMarker)) {
    // The tail counts only when the quoted part is exactly what this program writes before it (the
    // readable part, or the plain prefix of files written before it was), so a quoted part edited by
    // another program wins over a tail it left behind.
    if (auto whole = base64_decode(rest.substr(kTailMarker.size()))) {
      if (readable_part(sys, *whole) == field->ansi) return whole;
      const auto plain = sys.to_cp932(whole->substr(0, plain_prefix_size(sys, *whole)));
      if (plain && *plain == field->ansi) return whole;
    }
  }
  return from_code_page(sys, field->ansi);
}

}  // namespace zel::memo_record
