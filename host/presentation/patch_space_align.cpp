/*
 * Aligns rich text by padding placeholder elements with spaces, in grid units of a monospaced
 * font. Between Begin and End the parser's callbacks add up line widths once a tag has appeared,
 * and record each placeholder with its line. End then settles the padding: left-aligned columns go
 * first because their spaces widen the lines, and the centring fills use those final widths. Width
 * entries must be added in ascending order, and Init must run before any padding can appear.
 */
#include "host/presentation/patch_space_align.h"

#include <algorithm>
#include <charconv>

#include "engine/ui/rich_text.h"
#include "host/frame/utf16.h"

namespace host {

// The object is never freed, so the pointer that InstallHooks captures stays valid.
PatchSpaceAlign& PatchSpaceAlign::Instance() {
  static PatchSpaceAlign* p = new PatchSpaceAlign;
  return *p;
}

void PatchSpaceAlign::Init(int32_t size) {
  // Index i holds i spaces, which lets Fill use the wanted count as the index: size 4 gives runs
  // of 0 to 3.
  space_string_cache.clear();
  for (int32_t i = 0; i < size; ++i) space_string_cache.emplace_back(static_cast<size_t>(i), ' ');
}

void PatchSpaceAlign::AddWidthInfo(int32_t uord, int32_t width) {
  monospaced_font_widths.push_back(WidthInfo{uord, width});
}

int32_t PatchSpaceAlign::GetUCharWidth(uint32_t c) const {
  // Finds the first range whose upper end is at or above c. With entries {126, 1} and {65535, 2},
  // code 126 gives 1 and 127 gives 2; a code beyond the last end gives 0.
  auto it = std::lower_bound(
      monospaced_font_widths.begin(), monospaced_font_widths.end(), c,
      [](const WidthInfo& w, uint32_t code) { return static_cast<int64_t>(w.uord) < code; });
  return it == monospaced_font_widths.end() ? 0 : it->width;
}

int32_t PatchSpaceAlign::GetStringWidth(const std::string& s) const {
  int32_t w = 0;
  for (char16_t u : ToUtf16(s)) w += GetUCharWidth(u);
  return w;
}

void PatchSpaceAlign::Begin() {
  for (ElementInfo* e : middle_element_info_list) Recycle(e);
  for (ElementInfo* e : left_element_info_list) Recycle(e);
  middle_element_info_list.clear();
  left_element_info_list.clear();
  line_width_list.assign(1, 0);
  flag_max_width_dict.clear();
  has_space_tag = false;
  left_text_width = 0;
}

void PatchSpaceAlign::AppendText(const std::string& text) {
  if (!has_space_tag) return;
  if (text == "\n") {
    line_width_list.push_back(0);
    return;
  }
  const int32_t w = GetStringWidth(text);
  left_text_width += w;
  // End leaves this list empty, and back() needs an element.
  if (line_width_list.empty()) line_width_list.push_back(0);
  line_width_list.back() += w;
}

ElementInfo* PatchSpaceAlign::NewElement(engine::ui::TextElement* he) {
  ElementInfo* e;
  if (!element_info_pool.empty()) {
    e = element_info_pool.back();
    element_info_pool.pop_back();
    *e = ElementInfo{};
  } else {
    e = new ElementInfo;
  }
  e->he = he;
  if (line_width_list.empty()) line_width_list.push_back(0);
  e->line_index = static_cast<int32_t>(line_width_list.size()) - 1;
  return e;
}

void PatchSpaceAlign::AppendMiddleAlignSpaceElement(engine::ui::TextElement* he) {
  has_space_tag = true;
  middle_element_info_list.push_back(NewElement(he));
}

void PatchSpaceAlign::AppendLeftAlignStartSpaceElement(const std::string& count,
                                                       const std::string& flag) {
  has_space_tag = true;
  left_text_width = 0;
  int32_t n = 0;
  const auto r = std::from_chars(count.data(), count.data() + count.size(), n);
  left_param_count = r.ec == std::errc() ? n : 0;
  left_param_flag = flag;
}

void PatchSpaceAlign::AppendLeftAlignEndSpaceElement(engine::ui::TextElement* he) {
  has_space_tag = true;
  ElementInfo* e = NewElement(he);
  e->left_text_width = left_text_width;
  e->space_count = left_param_count;
  e->param_flag = left_param_flag;
  // May store less than an earlier column with the same flag did; End takes the maximum over the
  // elements.
  if (!left_param_flag.empty()) flag_max_width_dict[left_param_flag] = left_text_width;
  left_element_info_list.push_back(e);
}

int32_t PatchSpaceAlign::Fill(ElementInfo* e) {
  // A count of 10 after text of width 7 gives 3 spaces. Zero, a negative result or one past the
  // cache empties the placeholder. Middle elements have left_text_width 0, so n is their full
  // count.
  const int64_t n = static_cast<int64_t>(e->space_count) - e->left_text_width;
  int32_t written = 0;
  if (e->he) {
    if (n >= 1 && n < static_cast<int64_t>(space_string_cache.size())) {
      e->he->text = space_string_cache[static_cast<size_t>(n)];
      written = static_cast<int32_t>(n);
    } else {
      e->he->text.clear();
    }
  }
  e->he = nullptr;
  return written;
}

void PatchSpaceAlign::Recycle(ElementInfo* e) {
  if (element_info_pool.size() < kMaxPool)
    element_info_pool.push_back(e);
  else
    delete e;
}

void PatchSpaceAlign::End() {
  for (ElementInfo* e : left_element_info_list)
    if (!e->param_flag.empty()) {
      int32_t& m = flag_max_width_dict[e->param_flag];
      m = std::max(m, e->left_text_width);
    }
  for (ElementInfo* e : left_element_info_list) {
    // A flag overrides the tag's own count: columns of widths 3 and 5 under one flag both pad to
    // 5, getting 2 and 0 spaces.
    if (!e->param_flag.empty()) e->space_count = flag_max_width_dict[e->param_flag];
    const int32_t n = Fill(e);
    if (e->line_index >= 0 && e->line_index < static_cast<int32_t>(line_width_list.size()))
      line_width_list[static_cast<size_t>(e->line_index)] += n;
  }
  int32_t m = 0;
  for (int32_t w : line_width_list) m = std::max(m, w);
  int32_t previous_line = -1;
  for (ElementInfo* e : middle_element_info_list) {
    const int32_t w = e->line_index < static_cast<int32_t>(line_width_list.size())
                          ? line_width_list[static_cast<size_t>(e->line_index)]
                          : 0;
    e->space_count = (m - w) / 2;
    if (previous_line == e->line_index) e->space_count += (m - w) % 2;
    previous_line = e->line_index;
    Fill(e);
  }
  for (ElementInfo* e : left_element_info_list) Recycle(e);
  for (ElementInfo* e : middle_element_info_list) Recycle(e);
  left_element_info_list.clear();
  middle_element_info_list.clear();
  line_width_list.clear();
  flag_max_width_dict.clear();
}

void PatchSpaceAlign::InstallHooks() {
  auto& h = engine::ui::RichTextHooks::Instance();
  h.begin = [this] { Begin(); };
  h.append_text = [this](const std::string& t) { AppendText(t); };
  h.middle = [this](engine::ui::TextElement* e) { AppendMiddleAlignSpaceElement(e); };
  h.left_start = [this](const std::string& c, const std::string& f) {
    AppendLeftAlignStartSpaceElement(c, f);
  };
  h.left_end = [this](engine::ui::TextElement* e) { AppendLeftAlignEndSpaceElement(e); };
  h.end = [this] { End(); };
}

}  // namespace host
