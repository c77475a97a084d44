// Text on the real library under a private Xvfb: the Japanese mode names drawn white at the
// top-left corner, colours, the draw area, the cache of rendered texts, and running on without
// a font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "gamelib.h"
#include "library_on_xvfb.h"
#include "render_text.h"
#include "xvfb.h"

namespace {

using testxvfb::Image;
using testxvfb::Near;

// Bounding box of the pixels that are not the clear colour, within a rectangle.
struct Box {
  // The corners start inside out, so the first marked pixel sets all four through min and max. x2
  // and y2 lie one past the last marked pixel: a single pixel at (5, 7) gives 5, 7, 6, 8.
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
  int count = 0;
  bool Empty() const { return count == 0; }
};

// Looks at columns x1 to x2 - 1 and rows y1 to y2 - 1. The fixed 0, 0, 130 has to match the colour
// the frame was cleared with, or the background itself counts as marked.
Box Marked(const Image& img, int x1, int y1, int x2, int y2) {
  Box b;
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      if (Near(img.At(x, y), 0, 0, 130, 8)) continue;
      ++b.count;
      b.x1 = std::min(b.x1, x);
      b.y1 = std::min(b.y1, y);
      b.x2 = std::max(b.x2, x + 1);
      b.y2 = std::max(b.y2, y + 1);
    }
  }
  return b;
}

int CountNear(const Image& img, int x1, int y1, int x2, int y2, int r, int g, int b) {
  int n = 0;
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) n += Near(img.At(x, y), r, g, b, 24);
  }
  return n;
}

class TextTest : public testxvfb::LibraryOnXvfb {
 protected:
  void SetUp() override {
    LibraryOnXvfb::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it has to be
    // asked for here before the library is used.
    if (IsSkipped() || HasFatalFailure()) return;
    if (!gamelib::TextFontAvailable()) {
      GTEST_SKIP() << "no font covering Japanese is installed (fonts-ipafont-gothic)";
    }
    // The pixel limits in the tests assume glyphs of this size.
    SetTextSize(13);
    ClearFrame();
  }

  Image ShowAndGrab() {
    return PresentAndGrab([](const Image& i) { return !Marked(i, 0, 0, 1024, 768).Empty(); });
  }
};

TEST_F(TextTest, ModeNameIsDrawnWhiteAtTheTopLeftCorner) {
  ASSERT_EQ(DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"%s\n", u"俯瞰"), 0);
  const Image img = ShowAndGrab();
  const Box box = Marked(img, 0, 0, 1024, 768);
  ASSERT_FALSE(box.Empty());
  // Two glyphs of size 13: about 26 by 13 pixels, starting at the corner.
  EXPECT_LE(box.x1, 3);
  // The limits leave room for the blank margin around a glyph's strokes, which depends on the
  // installed font.
  EXPECT_LE(box.y1, 6);
  EXPECT_GE(box.x2, 18);
  EXPECT_LE(box.x2, 32);
  EXPECT_LE(box.y2, 18);
  EXPECT_GT(CountNear(img, 0, 0, 32, 18, 255, 255, 255), 20) << "solid white strokes";
}

TEST_F(TextTest, ColourAndPositionAreTheCallers) {
  ASSERT_EQ(DrawFormattedText(300, 200, MakeColour(255, 0, 0), u"%s %d", u"車載", 2), 0);
  const Image img = ShowAndGrab();
  const Box box = Marked(img, 0, 0, 1024, 768);
  ASSERT_FALSE(box.Empty());
  EXPECT_GE(box.x1, 300);
  EXPECT_LE(box.x1, 303);
  EXPECT_GE(box.y1, 200);
  // A colour other than white shows that the argument is used: drawing in a fixed white would fail
  // both counts.
  EXPECT_GT(CountNear(img, 300, 200, 360, 220, 255, 0, 0), 10);
  EXPECT_EQ(CountNear(img, 300, 200, 360, 220, 255, 255, 255), 0) << "red, not white";
}

TEST_F(TextTest, NewlineStartsASecondLine) {
  ASSERT_EQ(DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"注視\n俯瞰"), 0);
  const Box box = Marked(ShowAndGrab(), 0, 0, 1024, 768);
  // One line of size 13 cannot span 20 rows, while two take about 26. Likewise two glyphs are
  // about 26 wide and four would be about 52.
  EXPECT_GE(box.y2 - box.y1, 20) << "two lines of 13 pixels";
  EXPECT_LE(box.x2, 32) << "not one line of four glyphs";
}

TEST_F(TextTest, TextIsConfinedToTheDrawArea) {
  // The area clips but does not move the origin: the text at y = 400 is expected at 400, not at
  // 384 + 400.
  ASSERT_EQ(RestrictDrawing(0, 384, 1024, 768), 0);
  DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"%s\n", u"俯瞰");
  DrawFormattedText(10, 400, MakeColour(255, 255, 255), u"%s\n", u"注視");
  // Only 6 columns remain from x = 1018 to the edge at 1024, fewer than one glyph of 13 needs.
  DrawFormattedText(1018, 500, MakeColour(255, 255, 255), u"%s\n", u"注視");  // cut at the edge
  LiftDrawRestriction();
  const Image img = ShowAndGrab();
  EXPECT_TRUE(Marked(img, 0, 0, 1024, 384).Empty()) << "the upper half is outside the area";
  // Stopping at x = 200 keeps the text drawn at x = 1018 out of this box.
  const Box lower = Marked(img, 0, 384, 200, 768);
  ASSERT_FALSE(lower.Empty());
  EXPECT_GE(lower.y1, 400);
  EXPECT_FALSE(Marked(img, 1018, 500, 1024, 520).Empty());
}

TEST_F(TextTest, RenderedTextsAreCachedNotRedrawnEachFrame) {
  const uint32_t white = MakeColour(255, 255, 255);
  DrawFormattedText(0, 0, white, u"%s\n", u"俯瞰");
  // Taken after the first draw and used as the base, so entries already in the cache do not
  // matter.
  const size_t one = gamelib::TextCacheEntries();
  for (int frame = 0; frame < 5; ++frame) {
    ClearFrame();
    DrawFormattedText(0, 0, white, u"%s\n", u"俯瞰");
    DrawFormattedText(0, 20, MakeColour(255, 0, 0), u"%s\n", u"俯瞰");  // colour: same texture
    PresentFrame();
  }
  EXPECT_EQ(gamelib::TextCacheEntries(), one);
  DrawFormattedText(0, 0, white, u"%s\n", u"車載");
  EXPECT_EQ(gamelib::TextCacheEntries(), one + 1);
  SetTextSize(20);
  // The size is part of what tells entries apart: the same word at 20 instead of 13 adds one more.
  DrawFormattedText(0, 0, white, u"%s\n", u"車載");
  EXPECT_EQ(gamelib::TextCacheEntries(), one + 2);
  // Many distinct texts stay within the cache's bound.
  for (int i = 0; i < 100; ++i) DrawFormattedText(0, 0, white, u"%d", i);
  EXPECT_LE(gamelib::TextCacheEntries(), 32u);
}

TEST_F(TextTest, TextSurvivesARestart) {
  DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"%s\n", u"俯瞰");
  ASSERT_EQ(EndLibrary(), 0);
  EXPECT_EQ(DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"%s\n", u"俯瞰"), -1);
  testxvfb::ConfigureLikeTheProgram();
  ASSERT_EQ(StartLibrary(), 0);
  // The restart opens a new window, so the handle from before EndLibrary must be replaced before a
  // picture is grabbed.
  window_ = testxvfb::FindWindowByName(testxvfb::kCaption, 5000);
  // Set again before ClearFrame, because Marked takes 0, 0, 130 as the background.
  SetClearColour(0, 0, 130);
  SetDrawTarget(-2);
  ClearFrame();
  ASSERT_EQ(DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"%s\n", u"俯瞰"), 0);
  EXPECT_FALSE(Marked(ShowAndGrab(), 0, 0, 40, 20).Empty());
}

TEST(TextWithoutLibrary, NothingIsDrawnBeforeTheStart) {
  EXPECT_EQ(DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"%s\n", u"俯瞰"), -1);
  // Size 0 is refused, while 13 is accepted even though the library is not running.
  EXPECT_EQ(SetTextSize(0), -1);
  EXPECT_EQ(SetTextSize(13), 0);
  EXPECT_EQ(MakeColour(255, 255, 255), 0xFFFFFFu & 0xFFFFFF);
  // Red is the high byte and blue the low one: 1 * 65536 + 2 * 256 + 3 is 0x010203.
  EXPECT_EQ(MakeColour(1, 2, 3), 0x010203u);
}

// A fontconfig without any font folder: the text is not drawn, and the frame goes on.
class TextWithoutFont : public testxvfb::LibraryOnXvfb {
 protected:
  // The variable is set before the font is forgotten and before the library starts, so that the
  // next font lookup meets the empty configuration.
  void SetUp() override {
    const std::string conf = std::string(::testing::TempDir()) + "/no_fonts.conf";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path is handed on.
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << ::testing::TempDir()
                        << "/fc-cache</cachedir></fontconfig>\n";
    // Copied into a string because setenv may invalidate the pointer from getenv. An unset
    // variable becomes an empty string, which TearDown answers with unsetenv.
    saved_ = std::getenv("FONTCONFIG_FILE") ? std::getenv("FONTCONFIG_FILE") : "";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    gamelib::TextForgetFont();
    LibraryOnXvfb::SetUp();
  }
  void TearDown() override {
    LibraryOnXvfb::TearDown();
    if (saved_.empty()) {
      unsetenv("FONTCONFIG_FILE");
    } else {
      setenv("FONTCONFIG_FILE", saved_.c_str(), 1);
    }
    // Forgotten once more after the variable is restored, so later tests in this process do not
    // inherit the missing font.
    gamelib::TextForgetFont();
  }
  std::string saved_;
};

TEST_F(TextWithoutFont, NothingIsDrawnAndTheProgramRunsOn) {
  EXPECT_FALSE(gamelib::TextFontAvailable());
  ClearFrame();
  EXPECT_EQ(DrawFormattedText(0, 0, MakeColour(255, 255, 255), u"%s\n", u"俯瞰"), -1);
  EXPECT_EQ(PresentFrame(), 0);
  EXPECT_EQ(PumpWindowMessages(), 0);
  // Waits for the cleared background at (5, 5), a point within the first glyph's cell, so the
  // check below looks at a presented frame.
  const Image img = testxvfb::GrabUntil(
      window_, [](const Image& i) { return Near(i.At(5, 5), 0, 0, 130); }, 3000);
  EXPECT_TRUE(Marked(img, 0, 0, 64, 32).Empty());
}

}  // namespace
