// What the text service tells its tests: whether a font covering Japanese was found, which, and
// how many rendered texts it keeps.
#pragma once

#include <cstddef>
#include <string>

namespace gamelib {

bool TextFontAvailable();           // searches fontconfig on first use
const std::string& TextFontFile();  // empty when none covers Japanese
size_t TextCacheEntries();          // texts rendered and kept as textures
// Forgets the font found, so the next use searches again (after TextStop; for tests that change
// fontconfig's configuration).
void TextForgetFont();

}  // namespace gamelib
