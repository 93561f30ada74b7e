/*
 * Splits marked-up text into coloured runs, and paints or measures them with glyph bitmaps made by
 * stb_truetype. SplitColourRuns keeps a stack of open colours and joins neighbouring text of one
 * colour. Draw and Measure call available() first, which loads the fonts when needed, because
 * FontFor relies on at least one being there. Both then go through Layout, so measured and drawn
 * text share the same pen positions, and glyphs come from a cache filled on first use.
 */
#include "engine/render/text_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

#include <stb/stb_truetype.h>

namespace engine {

namespace {
// Where Debian's fonts-dejavu-core and fonts-wqy-microhei put them.
constexpr const char* kFontPaths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                      "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rgb", "#rrggbb" or "#rrggbbaa" (quotes allowed); nothing when it is not one of those.
bool ParseHexColour(std::string v, Color* out) {
  v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return c == '"' || c == '\''; }),
          v.end());
  if (v.empty() || v[0] != '#') return false;
  v.erase(0, 1);
  // Each short digit is doubled, so f80 becomes ff8800.
  if (v.size() == 3) v = {v[0], v[0], v[1], v[1], v[2], v[2]};
  if (v.size() != 6 && v.size() != 8) return false;
  float ch[4] = {0, 0, 0, 1};
  // Six digits fill three channels and leave alpha at 1; with eight, a last pair of 80 gives 128 /
  // 255, about 0.5.
  for (size_t i = 0; i < v.size() / 2; ++i) {
    int hi = HexDigit(v[2 * i]), lo = HexDigit(v[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    ch[i] = (hi * 16 + lo) / 255.f;
  }
  *out = Color{ch[0], ch[1], ch[2], ch[3]};
  return true;
}

// The colour a tag body opens ("font color=#f00", "color=#f00"), if it opens one.
bool OpensColour(const std::string& body, Color* out) {
  std::string lower;
  for (char c : body) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t at = lower.rfind("color=");
  if (at == std::string::npos) return false;
  // A font tag may carry other attributes before the colour; any other body must begin with it, so
  // "bgcolor=#f00" opens nothing.
  if (!(lower.rfind("font", 0) == 0 || at == 0)) return false;
  std::string value = body.substr(at + 6);
  value = value.substr(0, value.find_first_of(" \t"));
  return ParseHexColour(value, out);
}

bool ClosesColour(const std::string& body) {
  return body == "/font" || body == "/color" || body == "/FONT" || body == "/COLOR";
}

uint32_t NextCodePoint(const std::string& s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  // The first byte tells how many follow. For E2 82 AC two follow, and the bits 2, 02 and 2C join
  // to 20AC. Text that ends inside a character stops the loop early.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  uint32_t cp = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
  for (; extra > 0 && i < s.size(); --extra, ++i) cp = (cp << 6) | (s[i] & 0x3F);
  return cp;
}
}  // namespace

// "a<color=#f00>b</color>c" gives three runs: a in base, b in red, c in base again.
std::vector<ColouredRun> SplitColourRuns(const std::string& markup, Color base) {
  std::vector<ColouredRun> runs;
  std::vector<Color> stack{base};
  auto add = [&](const std::string& t) {
    if (t.empty()) return;
    if (!runs.empty() && runs.back().color == stack.back())
      runs.back().text += t;
    else
      runs.push_back({t, stack.back()});
  };
  for (size_t i = 0; i < markup.size();) {
    const char open = markup[i];
    if (open == '<' || open == '[') {
      const size_t end = markup.find(open == '<' ? '>' : ']', i);
      if (end != std::string::npos) {
        const std::string body = markup.substr(i + 1, end - i - 1);
        Color c;
        if (OpensColour(body, &c)) {
          stack.push_back(c);
        } else if (ClosesColour(body)) {
          // The base colour stays at the bottom, so a stray closing tag cannot empty the stack
          // that add() reads.
          if (stack.size() > 1) stack.pop_back();
        } else if (open == '[') {
          add(markup.substr(i, end - i + 1));  // square brackets are text unless a colour tag
        }
        // An angle tag that is no colour tag, such as <b>, has added nothing by now and so
        // vanishes from the text.
        i = end + 1;
        continue;
      }
    }
    if (open == '&') {
      static const std::pair<const char*, const char*> kEntities[] = {
          {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
      bool done = false;
      for (auto [from, to] : kEntities) {
        if (markup.compare(i, std::char_traits<char>::length(from), from) == 0) {
          // The decoded sign goes straight to the output and is not scanned again, so "&lt;b&gt;"
          // shows as <b>.
          add(to);
          i += std::char_traits<char>::length(from);
          done = true;
          break;
        }
      }
      if (done) continue;
    }
    // Bytes are added one at a time; those of a longer character meet again because add() appends
    // to the same run.
    add(std::string(1, open));
    ++i;
  }
  return runs;
}

// info keeps a pointer into bytes, so the bytes must stay in place as long as the font is used.
struct TextPainter::Font {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info;
};

struct TextPainter::Glyph {
  int width = 0, height = 0, x_off = 0, y_off = 0;
  float advance = 0;
  std::vector<unsigned char> alpha;
};

TextPainter::TextPainter() : paths_(std::begin(kFontPaths), std::end(kFontPaths)) {}
TextPainter::~TextPainter() = default;

TextPainter& TextPainter::Instance() {
  static TextPainter* p = new TextPainter;
  return *p;
}

void TextPainter::Load() {
  // Set before trying, so missing fonts are reported once and not on every call.
  loaded_ = true;
  std::string missing;
  for (const std::string& path : paths_) {
    std::ifstream in(path, std::ios::binary);
    auto font = std::make_unique<Font>();
    font->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An unreadable file leaves bytes empty, and -1 keeps stb from being given no data. Index 0
    // takes the first face of a font collection.
    const int offset =
        font->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(font->bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font->info, font->bytes.data(), offset)) {
      missing += (missing.empty() ? "" : ", ") + path;
      continue;
    }
    fonts_.push_back(std::move(font));
  }
  if (!missing.empty())
    LogError("pictures: font missing (" + missing +
             "); run scripts/setup to install fonts-dejavu-core and fonts-wqy-microhei");
}

void TextPainter::UseFonts(std::vector<std::string> paths) {
  paths_ = std::move(paths);
  fonts_.clear();
  // Cached glyphs were drawn with the old fonts, so they go too.
  cache_.clear();
  loaded_ = false;
}

bool TextPainter::available() {
  if (!loaded_) Load();
  return !fonts_.empty();
}

const TextPainter::Font* TextPainter::FontFor(uint32_t cp) const {
  // Fonts are asked in path order, and glyph index 0 means the font lacks the character. If all
  // lack it, the last one supplies its missing-glyph shape.
  for (const auto& f : fonts_)
    if (stbtt_FindGlyphIndex(&f->info, static_cast<int>(cp))) return f.get();
  return fonts_.back().get();
}

const TextPainter::Glyph& TextPainter::GlyphFor(uint32_t cp, int px) {
  // Size in the upper half and code point in the lower give each pair its own entry.
  const uint64_t key = (static_cast<uint64_t>(px) << 32) | cp;
  auto& slot = cache_[key];
  if (slot) return *slot;
  slot = std::make_unique<Glyph>();
  const Font* f = FontFor(cp);
  const float scale = stbtt_ScaleForPixelHeight(&f->info, static_cast<float>(px));
  int adv = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&f->info, static_cast<int>(cp), &adv, &lsb);
  slot->advance = adv * scale;
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&f->info, &ascent, &descent, &gap);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetCodepointBitmapBox(&f->info, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
  slot->width = std::max(0, x1 - x0);
  slot->height = std::max(0, y1 - y0);
  slot->x_off = x0;
  // y0 counts from the baseline, negative upwards: an ascent of 15 pixels and a y0 of -11 put the
  // glyph 4 pixels below the line's top.
  slot->y_off = y0 + static_cast<int>(std::lround(ascent * scale));  // from the line's top
  slot->alpha.assign(static_cast<size_t>(slot->width) * slot->height, 0);
  // A space has an empty box: it keeps its advance but needs no bitmap.
  if (slot->width > 0 && slot->height > 0)
    stbtt_MakeCodepointBitmap(&f->info, slot->alpha.data(), slot->width, slot->height, slot->width,
                              scale, scale, static_cast<int>(cp));
  return *slot;
}

template <class Fn>
void TextPainter::Layout(const std::vector<ColouredRun>& runs, float px, Fn&& fn) {
  const int size = std::max(1, static_cast<int>(std::lround(px)));
  const float line = size * 1.2f;
  float pen = 0, top = 0;
  for (const auto& run : runs) {
    for (size_t i = 0; i < run.text.size();) {
      const uint32_t cp = NextCodePoint(run.text, i);
      if (cp == '\n') {
        pen = 0;
        top += line;
        continue;
      }
      if (cp == '\r') continue;
      const Glyph& g = GlyphFor(cp, size);
      fn(g, pen, top, run.color);
      pen += g.advance;
    }
  }
}

void TextPainter::Draw(Frame& frame, const std::vector<ColouredRun>& runs, float x, float y,
                       float px, float z) {
  if (!available() || px < 1) return;
  Layout(runs, px, [&](const Glyph& g, float pen, float top, Color c) {
    // The pen stays fractional and only the final place is rounded, so rounding errors do not add
    // up along a line.
    const int gx = static_cast<int>(std::lround(x + pen)) + g.x_off;
    const int gy = static_cast<int>(std::lround(y + top)) + g.y_off;
    for (int j = 0; j < g.height; ++j)
      for (int i = 0; i < g.width; ++i) {
        const unsigned char a = g.alpha[static_cast<size_t>(j) * g.width + i];
        // Coverage scales the colour's own alpha: 51 of 255 on an alpha of 0.5 blends at 0.1.
        if (a) frame.BlendPixel(gx + i, gy + j, z, Color{c.r, c.g, c.b, c.a * a / 255.f}, true);
      }
  });
}

Vector2 TextPainter::Measure(const std::vector<ColouredRun>& runs, float px) {
  if (!available() || px < 1) return Vector2(0);
  float width = 0, height = 0;
  // Must match the line height in Layout, or the height would differ from what is drawn.
  const float line = std::max(1.f, std::round(px)) * 1.2f;
  Layout(runs, px, [&](const Glyph& g, float pen, float top, Color) {
    width = std::max(width, pen + g.advance);
    // Grows only when a glyph is laid out: two lines at size 16 give 38.4, and a newline at the
    // end adds nothing.
    height = std::max(height, top + line);
  });
  return Vector2(width, height);
}

}  // namespace engine
