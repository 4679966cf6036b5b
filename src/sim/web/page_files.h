#pragma once
// The page's static files, built into the program (generated from
// sim/web/page): the server answers from this table alone, never from the disk.
#include <cstddef>
#include <string_view>

struct PageFile {
  const char* name;  // "index.html"
  const char* content_type;
  const unsigned char* bytes;
  size_t size;
};

extern const PageFile kPageFiles[];
extern const size_t kPageFileCount;

// The file of that name, or nullptr.
inline const PageFile* page_file(std::string_view name) {
  for (size_t i = 0; i < kPageFileCount; ++i)
    if (name == kPageFiles[i].name) return &kPageFiles[i];
  return nullptr;
}
