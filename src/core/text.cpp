/*
 * Text helpers in which both append functions end in text_copy, so its capacity check guards every
 * write.
 */
#include "core/text.h"

size_t text_length(const char* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

void text_copy(TextBuffer out, const char* text) {
  size_t i = 0;
  for (; i + 1 < out.capacity && text[i] != 0; ++i) out.data[i] = text[i];
  out.data[i] = 0;
}

void text_append(TextBuffer out, const char* text) {
  size_t n = 0;
  while (n + 1 < out.capacity && out.data[n] != 0) ++n;
  // n is at most capacity - 1, which leaves room for the terminator: after "GOTO " in 40 bytes, 35
  // remain.
  text_copy(TextBuffer(out.data + n, out.capacity - n), text);
}

void text_append_char(TextBuffer out, char c) {
  const char one[2] = {c, 0};
  text_append(out, one);
}

int text_compare(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  // "AB" against "ABC" stops at the NUL and gives 0 - 67, a negative result.
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  return static_cast<int>(*x) - static_cast<int>(*y);
}

bool text_equal(const char* a, const char* b) { return text_compare(a, b) == 0; }
