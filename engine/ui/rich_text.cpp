/*
 * Turns markup into a list of runs and reports each step to the installed hooks. ParseRichText
 * cuts the markup at its tags, ReadTag splits a tag into name and attributes, and Decode resolves
 * entities in the text between tags. Placeholder runs start empty and are handed to the hooks by
 * pointer, so their text may be set at any time up to the end hook. SetMarkup joins the runs only
 * after that.
 */
#include "engine/ui/rich_text.h"

#include <cctype>

namespace engine::ui {

RichTextHooks& RichTextHooks::Instance() {
  static RichTextHooks* h = new RichTextHooks;
  return *h;
}

namespace {

struct Tag {
  std::string name;
  bool closing = false;
  std::string count, flag;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// body is the text between "<" and ">".
Tag ReadTag(const std::string& body) {
  // For the body left count="2" flag=a this gives name "left", count "2" and flag "a". Names and
  // keys are lowercased, values keep their case, and a repeated attribute takes the last value.
  Tag t;
  size_t i = 0;
  auto skip = [&] {
    while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
  };
  skip();
  if (i < body.size() && body[i] == '/') {
    t.closing = true;
    ++i;
  }
  size_t start = i;
  // Stopping at "/" lets a self-closing tag such as "br/" yield the name "br".
  while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])) && body[i] != '/')
    ++i;
  t.name = Lower(body.substr(start, i - start));
  while (i < body.size()) {
    skip();
    start = i;
    while (i < body.size() && body[i] != '=' && !std::isspace(static_cast<unsigned char>(body[i])))
      ++i;
    std::string key = Lower(body.substr(start, i - start));
    skip();
    std::string value;
    if (i < body.size() && body[i] == '=') {
      ++i;
      skip();
      if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
        const char q = body[i++];
        start = i;
        while (i < body.size() && body[i] != q) ++i;
        value = body.substr(start, i - start);
        // Steps over the closing quote; a value whose quote never closes runs to the end of the
        // body.
        if (i < body.size()) ++i;
      } else {
        start = i;
        while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
        value = body.substr(start, i - start);
      }
    } else if (key.empty()) {
      ++i;  // a stray character such as the "/" of a self-closing tag
    }
    if (key == "count") t.count = value;
    if (key == "flag") t.flag = value;
  }
  return t;
}

std::string Decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (s.compare(i, 4, "&lt;") == 0) {
        out += '<';
        i += 3;
        continue;
      }
      if (s.compare(i, 4, "&gt;") == 0) {
        out += '>';
        i += 3;
        continue;
      }
      // Output is not scanned again, so "&amp;lt;" becomes the text "&lt;" and not "<".
      if (s.compare(i, 5, "&amp;") == 0) {
        out += '&';
        i += 4;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

std::vector<std::unique_ptr<TextElement>> ParseRichText(const std::string& markup) {
  RichTextHooks& h = RichTextHooks::Instance();
  std::vector<std::unique_ptr<TextElement>> runs;
  auto text_run = [&](const std::string& raw) {
    // Each line break is a run of its own.
    size_t from = 0;
    while (from <= raw.size()) {
      const size_t nl = raw.find('\n', from);
      // Decoding comes after the markup is cut at its tags, so an encoded "<" cannot start one.
      // Without a line break nl is npos, and substr cuts the oversized length to what is left.
      const std::string piece = Decode(raw.substr(from, nl - from));
      if (!piece.empty()) {
        runs.push_back(std::make_unique<TextElement>(TextElement{piece}));
        if (h.append_text) h.append_text(piece);
      }
      // "a\nb" gives the runs "a", "\n" and "b"; empty pieces around a break add no run.
      if (nl == std::string::npos) break;
      runs.push_back(std::make_unique<TextElement>(TextElement{"\n"}));
      if (h.append_text) h.append_text("\n");
      from = nl + 1;
    }
  };
  auto placeholder = [&] {
    runs.push_back(std::make_unique<TextElement>());
    // Each run is allocated on its own, so this pointer stays valid while the vector grows.
    return runs.back().get();
  };
  if (h.begin) h.begin();
  size_t i = 0;
  while (i < markup.size()) {
    const size_t lt = markup.find('<', i);
    const size_t gt = lt == std::string::npos ? lt : markup.find('>', lt);
    // Without a complete tag ahead, all that remains is text: "a<b" is shown as it stands.
    if (gt == std::string::npos) {
      text_run(markup.substr(i));
      break;
    }
    if (lt > i) text_run(markup.substr(i, lt - i));
    const Tag tag = ReadTag(markup.substr(lt + 1, gt - lt - 1));
    if (tag.name == "middle") {
      // Start and end tags both come here, so a middle pair around "x" gives three runs:
      // placeholder, "x", placeholder.
      TextElement* e = placeholder();
      if (h.middle) h.middle(e);
    } else if (tag.name == "left" && !tag.closing) {
      if (h.left_start) h.left_start(tag.count, tag.flag);
    } else if (tag.name == "left") {
      TextElement* e = placeholder();
      if (h.left_end) h.left_end(e);
    } else if (tag.name == "br") {
      // Goes through text_run so that the append_text hook hears of this break too.
      text_run("\n");
    }
    i = gt + 1;
  }
  if (h.end) h.end();
  return runs;
}

void GRichTextField::SetMarkup(const std::string& markup) {
  markup_ = markup;
  std::string shown;
  for (const auto& run : ParseRichText(markup)) shown += run->text;
  SetText(std::move(shown));
}

}  // namespace engine::ui
