// The steps of composing and storing the wallpaper, shared by the program's change and its
// benchmark, which times them.
#pragma once

#include <cstdint>
#include <string>

#include "picture/picture.h"
#include "platform/platform.h"

namespace zel::wallpaper {

// The canvas the size of the screen, the margin colour (0x00BBGGRR) over all of it.
void clear_canvas(picture::Canvas& canvas, platform::Size screen, std::uint32_t margin);

// The picture at its own size, or fitted with its proportions kept, centred on the canvas, its
// transparent pixels over the margin colour; false when it could not be decoded.
bool draw_centred(picture::Canvas& canvas, picture::LoadedPicture& picture, bool fit, std::uint32_t margin);

// The canvas as one bitmap file, replaced whole.
bool store_canvas(platform::Files& files, const picture::Canvas& canvas, const std::string& path);

}  // namespace zel::wallpaper
