/*
 * Places breakpoints from the editor's requests and decides at a program offset whether to stop.
 * The three set methods first drop their own kind, then resolve each request to an offset through
 * the source map and pass it to place, which compiles the condition and stores the breakpoint. hit
 * and ids_at look up the same multimap, where several breakpoints may share one offset. A request
 * that cannot be placed still gets an answer with an id, but is not stored.
 */
#include "sim/dap/engine/breakpoints.h"

#include <cstdio>
#include <filesystem>

#include "core/program_area.h"
#include "language/constant_names.h"
#include "sim/dap/arguments.h"
#include "sim/dap/engine/program_memory.h"

using nlohmann::json;

namespace {

// A missing key and a value that is not a string both give "", which place reads as no condition.
std::string text_of(const json& request, const char* key) {
  return request.contains(key) && request[key].is_string() ? request[key].get<std::string>() : "";
}

// The line of the program's source that a verified breakpoint of the response holds.
void put_at_line(json& breakpoint, int line, const SourceMap& map) {
  breakpoint["line"] = line;
  breakpoint["source"] = {{"path", map.path()}};
}

}  // namespace

// Equal strings need no disk access. Otherwise both paths are made canonical, which also works
// when the last parts do not exist; an error on either one counts as a different file.
bool same_source(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code error;
  const auto ca = std::filesystem::weakly_canonical(a, error);
  if (error) return false;
  const auto cb = std::filesystem::weakly_canonical(b, error);
  return !error && ca == cb;
}

void Breakpoints::drop(Kind kind) {
  for (auto it = by_offset_.begin(); it != by_offset_.end();)
    it = it->second.kind == kind ? by_offset_.erase(it) : std::next(it);
}

// Ids go on from next_id_ after this, so an id already given to the editor is not used again.
void Breakpoints::clear() { by_offset_.clear(); }

json Breakpoints::place(Kind kind, const json& request, std::optional<uint32_t> offset, const SourceMap& map) {
  json result = {{"id", next_id_}, {"verified", offset.has_value()}};
  // The id is used up even though nothing is stored, so the next breakpoint gets another one.
  if (!offset) return ++next_id_, result;
  Breakpoint b;
  b.id = next_id_++;
  b.kind = kind;
  b.hit_condition = text_of(request, "hitCondition");
  if (const std::string condition = text_of(request, "condition"); !condition.empty()) {
    std::string error;
    // A condition that does not compile returns before the emplace below: the editor sees the
    // message and the program does not stop for this breakpoint.
    b.condition = compile_condition(condition, error, map.symbols());
    if (!b.condition) {
      result["verified"] = false;
      result["message"] = error;
      return result;
    }
  }
  result["instructionReference"] = program_memory::reference(*offset);
  by_offset_.emplace(*offset, std::move(b));
  return result;
}

json Breakpoints::set_source(const json& requested, const std::string& path, const SourceMap& map) {
  drop(Kind::Source);
  json list = json::array();
  // Lines mean something only in the program's own source. For another file, or without a map, the
  // requests are answered as unverified with the reason.
  const bool ours = !map.empty() && same_source(path, map.path());
  for (const json& request : requested) {
    const int line = static_cast<int>(integer_argument(request, "line", 1, INT32_MAX, 1));
    const language::CommandPlace* command = ours ? map.command_at_or_after(line) : nullptr;
    json b = place(Kind::Source, request, command ? std::optional<uint32_t>(command->offset) : std::nullopt, map);
    if (!ours) {
      b["message"] = map.empty() ? "the program runs without its source" : "this file is not the program's source";
    } else if (command == nullptr) {
      b["message"] = "no command on this line or after it";
    } else {
      put_at_line(b, command->line, map);
      if (command->line != line && b["verified"] == true)
        b["message"] = "moved from line " + std::to_string(line) + " to line " + std::to_string(command->line) +
                       ", the next line that holds a command";
    }
    list.push_back(std::move(b));
  }
  return list;
}

json Breakpoints::set_functions(const json& requested, const SourceMap& map) {
  drop(Kind::Function);
  json list = json::array();
  for (const json& request : requested) {
    const std::string name = text_of(request, "name");
    const language::LabelPlace* label = nullptr;
    // The loop does not stop at a match, so among labels of the same name the last one is taken.
    for (const language::LabelPlace& l : map.labels())
      if (language::same_name(l.name, name)) label = &l;
    json b = place(Kind::Function, request, label ? std::optional<uint32_t>(label->offset) : std::nullopt, map);
    if (label == nullptr)
      b["message"] = "no label " + name + " in the program";
    else
      put_at_line(b, label->line, map);
    list.push_back(std::move(b));
  }
  return list;
}

json Breakpoints::set_instructions(const json& requested, const SourceMap& map) {
  drop(Kind::Instruction);
  json list = json::array();
  for (const json& request : requested) {
    std::optional<long> offset = program_memory::parse_reference(text_of(request, "instructionReference"));
    if (offset) *offset += integer_argument(request, "offset", -int64_t{kProgramCapacity}, int64_t{kProgramCapacity});
    // The range is checked after the request's offset is added, so the sum counts: "0x0010" with
    // offset 4 asks for 20.
    bool starts_command = offset && *offset >= 0 && *offset < static_cast<long>(kProgramCapacity);
    // With a map, only the first byte of a command is accepted, since hit looks up exact offsets.
    // Without one there is no list of commands to check, and an offset inside the program area is
    // enough.
    if (starts_command && !map.empty()) {
      starts_command = false;
      for (const language::CommandPlace& c : map.commands()) starts_command |= static_cast<long>(c.offset) == *offset;
    }
    json b = place(Kind::Instruction, request, starts_command ? std::optional<uint32_t>(*offset) : std::nullopt, map);
    if (!starts_command) b["message"] = "no command begins at this offset";
    else if (const int line = map.line_of(static_cast<uint32_t>(*offset)); line > 0)
      put_at_line(b, line, map);
    list.push_back(std::move(b));
  }
  return list;
}

// "3" or "== 3": the third hit; ">= 3", "> 3"; "% 3": every third.
bool Breakpoints::hit_count_reached(const std::string& condition, long hits) {
  if (condition.empty()) return true;
  char op[3] = {};
  long n = 0;
  if (std::sscanf(condition.c_str(), " %ld", &n) == 1 && condition.find_first_of("<>=%") == std::string::npos)
    return hits == n;
  // The width 2 leaves room for the closing zero in op. A text that cannot be read as operator and
  // number counts as no hit condition, so the breakpoint stops on each hit.
  if (std::sscanf(condition.c_str(), " %2[<>=%] %ld", op, &n) != 2) return true;
  const std::string o = op;
  if (o == "==" || o == "=") return hits == n;
  if (o == ">=") return hits >= n;
  if (o == ">") return hits > n;
  if (o == "<") return hits < n;
  if (o == "<=") return hits <= n;
  // "% 3" holds at hits 3, 6 and 9. The test of n comes first, so that a zero never divides.
  if (o == "%") return n > 0 && hits % n == 0;
  return true;
}

// The loop runs through all breakpoints at the offset even after one has asked to stop, because
// each keeps its own count of hits.
bool Breakpoints::hit(uint32_t offset) {
  bool stop = false;
  const auto [begin, end] = by_offset_.equal_range(offset);
  for (auto it = begin; it != end; ++it) {
    Breakpoint& b = it->second;
    // A hit counts only when the condition holds: with a condition and "3", the stop comes the
    // third time the condition is true here.
    if (b.condition && !condition_holds(*b.condition)) continue;
    ++b.hits;
    stop |= hit_count_reached(b.hit_condition, b.hits);
  }
  return stop;
}

// Conditions and counts are not looked at, so breakpoints that did not ask for the stop are listed
// too.
std::vector<int> Breakpoints::ids_at(uint32_t offset) const {
  std::vector<int> ids;
  const auto [begin, end] = by_offset_.equal_range(offset);
  for (auto it = begin; it != end; ++it) ids.push_back(it->second.id);
  return ids;
}
