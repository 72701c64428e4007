// Twips and pixels. Windows and their controls are laid out in twips, 1/1440 inch; a display shows
// them in pixels at its dots per inch: 96 at 100 % scaling, 120 at 125 %, 144 at 150 %, 168 at
// 175 %, 192 at 200 %, 240 at 250 %. A pixel is a whole number of twips only at some of them (15 at
// 96 dpi, 7.5 at 192, 8.57... at 168), so nothing here counts in twips per pixel: every measure
// goes from twips to pixels by one exact division, rounded once.
#pragma once

namespace zel::toolkit {

inline constexpr int kTwipsPerInch = 1440;

// num / den for den > 0, to the nearest whole number; a half goes away from zero.
constexpr long long round_div(long long num, long long den) {
  return num >= 0 ? (2 * num + den) / (2 * den) : -((2 * -num + den) / (2 * den));
}

// The scale of one display: how twips and its pixels convert.
class Scale {
 public:
  // A display that reports no dpi counts as 96, the scale of 100 %.
  constexpr explicit Scale(int dpi) : dpi_(dpi > 0 ? dpi : 96) {}
  constexpr int dpi() const { return dpi_; }

  // The pixels of a measure of `twips` / `divisor` twips. The divisor keeps a fraction of a measure
  // exact (an eighth of a window's width is 753.75 twips for the memo window) until the one rounding.
  constexpr int pixels(long long twips, int divisor = 1) const {
    return static_cast<int>(round_div(twips * dpi_, static_cast<long long>(kTwipsPerInch) * divisor));
  }

  // The whole twips nearest to a count of pixels. They convert back to exactly that count: they
  // differ from the exact value by half a twip at most, which is less than half a pixel at any dpi
  // below 1440.
  constexpr int twips(long long pixels) const { return static_cast<int>(round_div(pixels * kTwipsPerInch, dpi_)); }

 private:
  int dpi_;
};

}  // namespace zel::toolkit
