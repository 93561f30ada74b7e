// The UI toolkit's widget kinds built from package designs: button, label, combo box, text
// input and list. Each keeps the texts it read from its design, after replacement.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/g_component.h"

namespace engine::ui {

class GButton : public GComponent {
 public:
  std::string title;
  std::string selectedTitle;
  bool selected = false;
  // What the button shows: the selected title while selected (when it has one).
  const std::string& text() const {
    return selected && !selectedTitle.empty() ? selectedTitle : title;
  }
};

class GLabel : public GComponent {
 public:
  std::string title;
  // The prompt of the label's input field.
  std::string prompt;
};

class GComboBox : public GComponent {
 public:
  std::string title;
  std::vector<std::string> items;
  int selectedIndex = -1;
};

class GTextInput : public GTextField {
 public:
  std::string promptText;
};

// A text field whose text follows a controller of its component: the text of the selected
// page's id, or its default text.
class GGearText : public GTextField {
 public:
  std::string controller;
  std::string default_text;
  std::map<std::string, std::string> page_texts;  // by page id
  // Shows the text for the page id.
  void Apply(const std::string& page_id);
};

// A list's items are buttons it creates from the package; scripts may give it their own.
class GList : public GComponent {
 public:
  // The item at index, as a button, or null.
  GButton* GetItemAt(int index) const;
  // Makes the list hold n items: new ones are made from the resource itemProvider gives for
  // their index, or defaultItem when it gives none (a component "package/component" of an
  // added package, else a plain button); surplus ones are disposed; then itemRenderer is
  // called for every item in order.
  void SetNumItems(int n);
  int numItems() const { return numChildren(); }

  std::string defaultItem;
  std::function<void(int index, GObject* item)> itemRenderer;
  std::function<std::string(int index)> itemProvider;
};

}  // namespace engine::ui
