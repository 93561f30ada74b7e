// Column and centre alignment of rich text in a monospaced font: measures a document's text
// while the parser walks it and fills the placeholders of its alignment tags with spaces.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine::ui {
struct TextElement;
}

namespace host {

struct WidthInfo {
  int32_t uord = 0;   // upper end of a code range
  int32_t width = 0;  // grid units; a space is one
};

struct ElementInfo {
  int32_t space_count = 0;
  engine::ui::TextElement* he = nullptr;
  int32_t line_index = 0;
  int32_t left_text_width = 0;
  std::string param_flag;
};

class PatchSpaceAlign {
 public:
  static PatchSpaceAlign& Instance();
  PatchSpaceAlign(const PatchSpaceAlign&) = delete;
  PatchSpaceAlign& operator=(const PatchSpaceAlign&) = delete;

  // The cache of 0 .. size - 1 spaces; larger fills get none.
  void Init(int32_t space_string_cache_size);
  // Entries go in ascending uord.
  void AddWidthInfo(int32_t uord, int32_t width);
  int32_t GetUCharWidth(uint32_t c) const;
  // Sum over the UTF-16 code units of the UTF-8 text.
  int32_t GetStringWidth(const std::string& s) const;

  // The parser's calls for one document.
  void Begin();
  void AppendText(const std::string& text);
  void AppendMiddleAlignSpaceElement(engine::ui::TextElement* he);
  void AppendLeftAlignStartSpaceElement(const std::string& count, const std::string& flag);
  void AppendLeftAlignEndSpaceElement(engine::ui::TextElement* he);
  void End();
  // Installs this object as the toolkit's rich-text hooks.
  void InstallHooks();

  std::vector<WidthInfo> monospaced_font_widths;
  std::vector<std::string> space_string_cache;
  std::vector<ElementInfo*> element_info_pool;
  std::vector<ElementInfo*> middle_element_info_list;
  std::vector<ElementInfo*> left_element_info_list;
  bool has_space_tag = false;
  std::vector<int32_t> line_width_list;
  std::map<std::string, int32_t> flag_max_width_dict;
  int32_t left_text_width = 0;
  int32_t left_param_count = 0;
  std::string left_param_flag;

 private:
  PatchSpaceAlign() = default;
  ElementInfo* NewElement(engine::ui::TextElement* he);
  // Writes the spaces; returns how many.
  int32_t Fill(ElementInfo* e);
  void Recycle(ElementInfo* e);
  static constexpr size_t kMaxPool = 20;
};

}  // namespace host
