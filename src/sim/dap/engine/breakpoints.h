#pragma once
// The breakpoints of a session: on source lines (moved to the next line that
// holds a command), on labels, on program offsets; each with an optional IF
// condition and hit condition. Asked once per command, so the question is a
// lookup by offset.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/dap/engine/break_condition.h"
#include "sim/observe/source_map.h"

class Breakpoints {
 public:
  enum class Kind { Source, Function, Instruction };

  // Each replaces all breakpoints of its kind and returns the breakpoints of
  // the response, in the order asked.
  nlohmann::json set_source(const nlohmann::json& requested, const std::string& path, const SourceMap& map);
  nlohmann::json set_functions(const nlohmann::json& requested, const SourceMap& map);
  nlohmann::json set_instructions(const nlohmann::json& requested, const SourceMap& map);
  void clear();

  // True when a breakpoint at offset holds (its hit count moves on).
  bool hit(uint32_t offset);
  // For stopped events: the ids of the breakpoints at offset.
  std::vector<int> ids_at(uint32_t offset) const;

 private:
  struct Breakpoint {
    int id = 0;
    Kind kind = Kind::Source;
    std::optional<BreakCondition> condition;
    std::string hit_condition;
    long hits = 0;
  };
  // The breakpoint of a response, or an unverified one with message; offset set when it is placed.
  nlohmann::json place(Kind kind, const nlohmann::json& request, std::optional<uint32_t> offset, const SourceMap& map);
  void drop(Kind kind);
  static bool hit_count_reached(const std::string& condition, long hits);

  std::multimap<uint32_t, Breakpoint> by_offset_;
  int next_id_ = 1;
};

// True when the two paths name the same file.
bool same_source(const std::string& a, const std::string& b);
