// Text in pictures: glyphs from the system's Latin and CJK fonts through stb_truetype, laid
// out on one line per line break, with the colour tags of rich text honoured.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/types.h"
#include "engine/render/raster.h"

namespace engine {

struct ColouredRun {
  std::string text;
  Color color;
};

// Splits markup into runs of one colour: "<font color=#rrggbb>", "<color=#rrggbb(aa)>",
// "[color=#rrggbb]" and their closing tags nest; other tags are dropped and "&lt;", "&gt;",
// "&amp;" decoded.
std::vector<ColouredRun> SplitColourRuns(const std::string& markup, Color base);

class TextPainter {
 public:
  static TextPainter& Instance();
  // False when no font could be loaded (told once, in one error line); text is then skipped.
  bool available();
  // Loads these font files on next use instead of the system's (tests).
  void UseFonts(std::vector<std::string> paths);
  // Draws the runs with the top-left of the first line at (x, y), glyphs px pixels high.
  void Draw(Frame& frame, const std::vector<ColouredRun>& runs, float x, float y, float px,
            float z);
  // Width of the widest line and the height of all lines, in pixels.
  Vector2 Measure(const std::vector<ColouredRun>& runs, float px);

 private:
  TextPainter();
  ~TextPainter();
  struct Font;
  struct Glyph;
  void Load();
  // The font that has the code point (Latin first), or the last one.
  const Font* FontFor(uint32_t cp) const;
  const Glyph& GlyphFor(uint32_t cp, int px);
  template <class Fn>
  void Layout(const std::vector<ColouredRun>& runs, float px, Fn&& glyph);

  bool loaded_ = false;
  std::vector<std::string> paths_;
  std::vector<std::unique_ptr<Font>> fonts_;
  std::unordered_map<uint64_t, std::unique_ptr<Glyph>> cache_;  // by size and code point
};

}  // namespace engine
