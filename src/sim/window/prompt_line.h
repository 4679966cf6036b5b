#pragma once
// The text a status-line prompt edits: typed characters, Backspace, Esc to
// cancel, and a problem shown on the right until the next key. The text has
// its room from the start, so typing allocates nothing.
#include <cstddef>
#include <string>
#include <string_view>

#include "sim/window/layout.h"

class PromptLine {
 public:
  enum class Key { Editing, Entered, Cancelled };

  // takes_blank: the Space key types a blank into the text.
  PromptLine(const char* prompt, size_t longest_text, const char* hint, bool takes_blank);

  void open();
  void close() { open_ = false; }
  bool is_open() const { return open_; }
  const std::string& text() const { return text_; }
  // Takes one host key; Entered is Enter on a text that is not empty, the
  // prompt still open for the owner to close or fail.
  Key key(const std::string& host_key);
  // The problem shown on the right until the next key, for the owner to
  // write when it turns an entered text away (the prompt stays open with the
  // text for correction); it keeps its room from the start.
  std::string& problem() { return problem_; }
  // Into a status line that keeps its room: no allocation once it has shown this prompt.
  void status(StatusLine& status) const;
  StatusLine status() const;

 private:
  const char* prompt_;
  size_t longest_text_;
  const char* hint_;
  bool takes_blank_;
  bool open_ = false;
  std::string text_;
  std::string problem_;
};
