#pragma once
// A vector of buffers (strings, rows) that is resized often but should not
// allocate each time: the elements it drops wait in a spare vector with
// their heap room and are the first taken back, so only growing beyond the
// most it has ever held allocates.
#include <algorithm>
#include <vector>

template <typename T>
void resize_keeping_room(std::vector<T>& used, std::vector<T>& spare, size_t count) {
  const size_t most = std::max(used.size() + spare.size(), count);
  used.reserve(most);
  spare.reserve(most);
  while (used.size() > count) {
    spare.push_back(std::move(used.back()));
    used.pop_back();
  }
  while (used.size() < count) {
    if (spare.empty()) {
      used.emplace_back();
      continue;
    }
    used.push_back(std::move(spare.back()));
    spare.pop_back();
  }
}
