/*
 * Keeps the text of a status-line prompt while the operator edits it. Keys come in by name, and
 * one that matches no edit leaves the text unchanged. A finished text is left to the owner to
 * accept or turn away.
 */
#include "sim/window/prompt_line.h"


PromptLine::PromptLine(const char* prompt, size_t longest_text, const char* hint, bool takes_blank)
    : prompt_(prompt), longest_text_(longest_text), hint_(hint), takes_blank_(takes_blank) {
  text_.reserve(longest_text_);
  problem_.reserve(64);
}

void PromptLine::open() {
  open_ = true;
  text_.clear();
  problem_.clear();
}

PromptLine::Key PromptLine::key(const std::string& host_key) {
  if (host_key == "Esc" || host_key == "C-g" || (host_key == "Enter" && text_.empty())) {
    open_ = false;
    return Key::Cancelled;
  }
  if (host_key == "Enter") return Key::Entered;
  problem_.clear();
  if (host_key == "Backspace" || host_key == "Delete") {
    if (!text_.empty()) text_.pop_back();
  } else if (text_.size() < longest_text_ && (host_key.size() == 1 || (takes_blank_ && host_key == "Space"))) {
    text_ += host_key == "Space" ? ' ' : host_key[0];
  }
  return Key::Editing;
}

void PromptLine::status(StatusLine& status) const {
  status.text.assign(prompt_).append(text_);
  status.resize_right(1);
  status.right[0].assign(problem_.empty() ? std::string_view(hint_) : std::string_view(problem_));
  status.alert = !problem_.empty();
  // Bytes count as columns here because only keys of a single byte get into the text: "Scan: "
  // with three typed characters puts the cursor at column 9.
  status.cursor_column = static_cast<int>(status.text.size());
}

StatusLine PromptLine::status() const {
  StatusLine status;
  this->status(status);
  return status;
}
