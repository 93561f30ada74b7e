/*
 * Walks a UI object tree depth first and turns each visible object into rectangles and text on the
 * frame. PaintUi starts at the placement's origin; Paint adds the object's scaled offset to its
 * parent's pixel position, draws the object's own parts, then recurses with the new position. One
 * placement serves the whole tree.
 */
#include "engine/render/ui_painter.h"

#include <algorithm>

#include "engine/render/text_painter.h"
#include "engine/ui/g_component.h"
#include "engine/ui/g_widgets.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_kinds.h"

namespace engine {

namespace {
const Color kBarBack{0.15f, 0.15f, 0.15f, 0.8f};
const Color kBarFill{0.2f, 0.8f, 0.25f, 1};

Color Tint(Color a, Color b) {
  return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The text an object shows and whether it is centred in its rectangle (widget titles).
const std::string* ShownText(const ui::GObject& o, bool* centred) {
  *centred = false;
  // Markup wins over plain text when there is any. The returned pointer aims into the object, so
  // it must not outlive it.
  if (auto* rich = dynamic_cast<const ui::GRichTextField*>(&o))
    return rich->markup().empty() ? &rich->text() : &rich->markup();
  if (auto* text = dynamic_cast<const ui::GTextField*>(&o)) return &text->text();
  *centred = true;
  if (auto* b = dynamic_cast<const ui::GButton*>(&o)) return &b->text();
  if (auto* l = dynamic_cast<const ui::GLabel*>(&o)) return &l->title;
  if (auto* c = dynamic_cast<const ui::GComboBox*>(&o)) return &c->title;
  return nullptr;
}

void Paint(Frame& frame, const ui::GObject& o, Vector2 parent_px, const UiPlacement& at) {
  // Hiding an object hides its whole subtree, since children are reached only from the end of this
  // call.
  if (!o.visible()) return;
  // With the parent at (100, 50), an offset of (10, 20) and scale 2, this gives (120, 90).
  const Vector2 p = parent_px + Vector2(o.x(), o.y()) * at.scale;
  const float w = o.width() * at.scale, h = o.height() * at.scale;
  RasterState st;
  st.depth_test = at.depth_test;
  st.depth_write = false;
  st.blend = true;
  if (o.fillsRect) frame.FillRect(p.x, p.y, p.x + w, p.y + h, at.z, o.color, st);
  if (auto* bar = dynamic_cast<const ui::GProgressBar*>(&o)) {
    // A value of 30 with a max of 120 fills 0.25 of the width; a max of zero or less leaves the
    // bar empty instead of dividing by it.
    const double share = bar->max() > 0 ? std::clamp(bar->value() / bar->max(), 0.0, 1.0) : 0;
    frame.FillRect(p.x, p.y, p.x + w, p.y + h, at.z, Tint(kBarBack, o.color), st);
    frame.FillRect(p.x, p.y, p.x + w * static_cast<float>(share), p.y + h, at.z,
                   Tint(kBarFill, o.color), st);
  }
  bool centred = false;
  if (const std::string* text = ShownText(o, &centred); text && !text->empty()) {
    TextPainter& tp = TextPainter::Instance();
    const auto runs = SplitColourRuns(*text, o.color);
    const float px = o.fontSize * at.scale;
    Vector2 pos = p;
    if (centred) pos += (Vector2(w, h) - tp.Measure(runs, px)) * 0.5f;
    tp.Draw(frame, runs, pos.x, pos.y, px, at.z);
  }
  if (auto* com = dynamic_cast<const ui::GComponent*>(&o))
    for (int i = 0; i < com->numChildren(); ++i) Paint(frame, *com->GetChildAt(i), p, at);
}
}  // namespace

void PaintUi(Frame& frame, const ui::GObject& root, const UiPlacement& at) {
  Paint(frame, root, at.origin, at);
}

}  // namespace engine
