// Rich text: the toolkit's markup parser, which hands each document's text runs and its
// alignment tags (middle, left) to hooks the host installs, and a text field showing it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/g_object.h"

namespace engine::ui {

// One run of a parsed document; a placeholder run is filled in by the hooks at its end.
struct TextElement {
  std::string text;
};

// Called per document, in order; unset hooks are skipped.
struct RichTextHooks {
  static RichTextHooks& Instance();
  std::function<void()> begin;
  std::function<void(const std::string& text)> append_text;
  // Any form of a middle tag; the run is an empty placeholder at that point.
  std::function<void(TextElement* placeholder)> middle;
  // A left start tag with its "count" and "flag" attributes (empty when absent).
  std::function<void(const std::string& count, const std::string& flag)> left_start;
  std::function<void(TextElement* placeholder)> left_end;
  std::function<void()> end;
};

// Parses markup into runs: plain text, each line break as a run of its own, placeholders for
// the alignment tags; other tags are dropped and "&lt;", "&gt;", "&amp;" decoded.
std::vector<std::unique_ptr<TextElement>> ParseRichText(const std::string& markup);

class GRichTextField : public GTextField {
 public:
  // Parses the markup and shows the runs joined, as the hooks left them.
  void SetMarkup(const std::string& markup);
  const std::string& markup() const { return markup_; }

 private:
  std::string markup_;
};

}  // namespace engine::ui
