#pragma once
// Bounded NUL-terminated 8-bit texts: the one place where copies into the
// runtime's fixed buffers are cut to their capacity.
#include <cstddef>
#include <cstdint>

// A writable text buffer together with its capacity in bytes (terminator included).
struct TextBuffer {
  char* data;
  size_t capacity;
  template <size_t N>
  constexpr TextBuffer(char (&buffer)[N]) : data(buffer), capacity(N) {}
  constexpr TextBuffer(char* buffer, size_t size) : data(buffer), capacity(size) {}
};

size_t text_length(const char* text);
// Copies as much of text as fits, always terminates (capacity must be >= 1).
void text_copy(TextBuffer out, const char* text);
void text_append(TextBuffer out, const char* text);
void text_append_char(TextBuffer out, char c);
// Byte-wise comparison with unsigned codes; a prefix is the smaller text.
int text_compare(const char* a, const char* b);
bool text_equal(const char* a, const char* b);
