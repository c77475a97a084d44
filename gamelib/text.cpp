// Text drawing: a font that covers Japanese, found through fontconfig and rasterised with
// SDL2_ttf; each distinct text is rendered once into a texture and then only drawn, so a frame
// that writes the same text allocates nothing.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "gamelib.h"
#include "internal.h"
#include "render_gl.h"
#include "render_text.h"

namespace gamelib {
namespace {

// The characters the program writes (its camera mode names); a font must have them all.
constexpr char32_t kNeeded[] = {U'注', U'視', U'車', U'載', U'俯', U'瞰'};
constexpr size_t kCacheSize = 32;         // distinct (text, size) pairs kept as textures
constexpr size_t kFormatCapacity = 1024;  // characters, terminator included

struct FontChoice {
  bool searched = false;
  std::string file;  // empty: no font covers Japanese
  int index = 0;
};

struct CachedText {
  std::u16string text;
  int32_t size = 0;
  GLuint texture = 0;
  int32_t width = 0, height = 0;
  uint64_t lastUse = 0;
};

struct TextState {
  TTF_Font* font = nullptr;
  int32_t fontSize = 0;  // the size `font` was opened at
  bool ttfStarted = false;
  GLuint program = 0, vao = 0;
  GLint rect = -1, colour = -1, sampler = -1;
  uint64_t generation = 0;  // the context the GL objects belong to
  std::vector<CachedText> cache;
  uint64_t uses = 0;
};

FontChoice g_choice;
TextState g_text;
int32_t g_size = 16;  // SetTextSize; kept across runs
char16_t g_formatted[kFormatCapacity];

const char* kTextVertex = R"(#version 330 core
uniform vec4 uRect;  // left, top, right, bottom in normalised device coordinates
out vec2 vUv;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  vUv = corner;
  gl_Position = vec4(mix(uRect.x, uRect.z, corner.x), mix(uRect.y, uRect.w, corner.y), 0.0, 1.0);
}
)";

// The glyphs are rendered white; the colour tints them, so one texture serves every colour.
const char* kTextFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec3 uColour;
out vec4 fragColour;
void main() {
  vec4 t = texture(uTexture, vUv);
  fragColour = vec4(t.rgb * uColour, t.a);
}
)";

bool Covers(FcPattern* font) {
  FcCharSet* set = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &set) != FcResultMatch || !set) return false;
  for (char32_t c : kNeeded) {
    if (!FcCharSetHasChar(set, static_cast<FcChar32>(c))) return false;
  }
  return true;
}

void ChooseFont() {
  if (g_choice.searched) return;
  g_choice.searched = true;
  if (!FcInit()) return;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja"));
  if (!pattern) return;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // Sorted best first; the first outline font that really has the glyphs wins, since a match
  // for lang=ja alone may be a fallback font without them.
  FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcPattern* f = fonts->fonts[i];
      FcChar8* file = nullptr;
      FcBool outline = FcTrue;
      FcPatternGetBool(f, FC_OUTLINE, 0, &outline);
      if (!outline || !Covers(f) || FcPatternGetString(f, FC_FILE, 0, &file) != FcResultMatch) {
        continue;
      }
      int index = 0;
      FcPatternGetInteger(f, FC_INDEX, 0, &index);
      g_choice.file = reinterpret_cast<const char*>(file);
      g_choice.index = index;
      break;
    }
    FcFontSetDestroy(fonts);
  }
  FcPatternDestroy(pattern);
  if (g_choice.file.empty()) {
    std::fprintf(stderr, "gamelib: no font covering Japanese was found; text is not drawn\n");
  }
}

void DropCache() {
  for (CachedText& c : g_text.cache) {
    if (c.texture && g_text.generation == ContextGeneration()) glDeleteTextures(1, &c.texture);
  }
  g_text.cache.clear();
}

// The font at the current size, opened on first use and reopened when the size changes.
TTF_Font* CurrentFont() {
  ChooseFont();
  if (g_choice.file.empty()) return nullptr;
  if (!g_text.ttfStarted) {
    if (TTF_Init() != 0) return nullptr;
    g_text.ttfStarted = true;
  }
  if (g_text.font && g_text.fontSize == g_size) return g_text.font;
  if (g_text.font) TTF_CloseFont(g_text.font);
  g_text.font = TTF_OpenFontIndex(g_choice.file.c_str(), g_size, g_choice.index);
  g_text.fontSize = g_size;
  if (!g_text.font) {
    std::fprintf(stderr, "gamelib: cannot open font %s: %s\n", g_choice.file.c_str(),
                 TTF_GetError());
  }
  return g_text.font;
}

bool MakeProgram() {
  if (g_text.program && g_text.generation == ContextGeneration()) return true;
  g_text.program = BuildProgram(kTextVertex, kTextFragment);
  if (!g_text.program) return false;
  g_text.generation = ContextGeneration();
  glGenVertexArrays(1, &g_text.vao);
  g_text.rect = glGetUniformLocation(g_text.program, "uRect");
  g_text.colour = glGetUniformLocation(g_text.program, "uColour");
  g_text.sampler = glGetUniformLocation(g_text.program, "uTexture");
  return true;
}

// Renders the text once (lines split at '\n') into a texture; the entry has texture 0 when the
// text has nothing to show.
CachedText* Lookup(std::u16string_view text, TTF_Font* font) {
  ++g_text.uses;
  for (CachedText& c : g_text.cache) {
    if (c.size == g_size && c.text == text) {
      c.lastUse = g_text.uses;
      return &c;
    }
  }
  CachedText* slot = nullptr;
  if (g_text.cache.size() < kCacheSize) {
    if (g_text.cache.capacity() < kCacheSize) g_text.cache.reserve(kCacheSize);
    slot = &g_text.cache.emplace_back();
  } else {
    slot = &g_text.cache.front();
    for (CachedText& c : g_text.cache) {
      if (c.lastUse < slot->lastUse) slot = &c;
    }
    if (slot->texture) glDeleteTextures(1, &slot->texture);
    *slot = CachedText{};
  }
  slot->text.assign(text);
  slot->size = g_size;
  slot->lastUse = g_text.uses;
  // Trailing line ends add only empty lines below the text.
  std::u16string_view shown = text;
  while (!shown.empty() && (shown.back() == u'\n' || shown.back() == u'\r')) {
    shown.remove_suffix(1);
  }
  if (shown.empty()) return slot;
  const std::string utf8 = Utf16ToUtf8(shown);
  // Wrap length 0: lines break only at '\n'.
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), {255, 255, 255, 255}, 0);
  if (!s) return slot;
  SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? s
                          : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (argb) {
    glGenTextures(1, &slot->texture);
    glBindTexture(GL_TEXTURE_2D, slot->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, argb->pitch / 4);
    // ARGB8888 words are B, G, R, A bytes on a little-endian machine.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, argb->w, argb->h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 argb->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    slot->width = argb->w;
    slot->height = argb->h;
    if (argb != s) SDL_FreeSurface(argb);
  }
  SDL_FreeSurface(s);
  return slot;
}

}  // namespace

void TextStop() {
  DropCache();
  if (g_text.generation == ContextGeneration() && RenderActive()) {
    if (g_text.program) glDeleteProgram(g_text.program);
    if (g_text.vao) glDeleteVertexArrays(1, &g_text.vao);
  }
  if (g_text.font) TTF_CloseFont(g_text.font);
  if (g_text.ttfStarted) TTF_Quit();
  g_text = TextState{};
}

bool TextFontAvailable() {
  ChooseFont();
  return !g_choice.file.empty();
}

const std::string& TextFontFile() {
  ChooseFont();
  return g_choice.file;
}

size_t TextCacheEntries() { return g_text.cache.size(); }

void TextForgetFont() {
  g_choice = FontChoice{};
  FcFini();
}

}  // namespace gamelib

uint32_t MakeColour(int32_t r, int32_t g, int32_t b) {
  return (static_cast<uint32_t>(r & 255) << 16) | (static_cast<uint32_t>(g & 255) << 8) |
         static_cast<uint32_t>(b & 255);
}

int32_t SetTextSize(int32_t pixels) {
  if (pixels <= 0 || pixels > 512) return -1;
  gamelib::g_size = pixels;
  return 0;
}

int32_t DrawFormattedText(int32_t x, int32_t y, uint32_t colour, const char16_t* format, ...) {
  using namespace gamelib;
  if (!RenderActive() || !format) return -1;
  TTF_Font* font = CurrentFont();
  if (!font) return -1;
  if (g_text.generation != ContextGeneration()) {
    // Textures of an earlier run died with its context.
    g_text.cache.clear();
    g_text.program = 0;
    g_text.vao = 0;
  }
  if (!MakeProgram()) return -1;
  va_list args;
  va_start(args, format);
  const int32_t n = FormatWide(g_formatted, kFormatCapacity, format, args);
  va_end(args);
  const std::u16string_view text(g_formatted, static_cast<size_t>(n < 0 ? 0 : n));
  const CachedText* t = Lookup(text, font);
  if (!t || !t->texture) return 0;

  // The draw area is the viewport: place the text by its pixels within it.
  const DrawArea& area = CurrentDrawArea();
  const float aw = static_cast<float>(area.x2 - area.x1);
  const float ah = static_cast<float>(area.y2 - area.y1);
  auto ndcX = [&](float px) { return (px - static_cast<float>(area.x1)) / aw * 2.0f - 1.0f; };
  auto ndcY = [&](float py) { return 1.0f - (py - static_cast<float>(area.y1)) / ah * 2.0f; };
  const float left = static_cast<float>(x), top = static_cast<float>(y);
  glUseProgram(g_text.program);
  glUniform4f(g_text.rect, ndcX(left), ndcY(top), ndcX(left + static_cast<float>(t->width)),
              ndcY(top + static_cast<float>(t->height)));
  glUniform3f(g_text.colour, static_cast<float>((colour >> 16) & 255) / 255.0f,
              static_cast<float>((colour >> 8) & 255) / 255.0f,
              static_cast<float>(colour & 255) / 255.0f);
  glUniform1i(g_text.sampler, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  glBindVertexArray(g_text.vao);
  // Text lies over the 3D picture: no depth test, and the depth buffer is left as it was.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  return 0;
}
