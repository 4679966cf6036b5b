// The debug adapter's request arguments on any JSON: breakpoints of every
// kind, memory and disassembly views, variables by reference and the numbers
// they carry; each request is answered or refused, never undefined behaviour.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/state.h"
#include "language/assembler.h"
#include "platform/terminal.h"
#include "sim/dap/arguments.h"
#include "sim/dap/engine/breakpoints.h"
#include "sim/dap/engine/program_memory.h"
#include "sim/dap/engine/runtime_views.h"

namespace {

// One field, one label and a few commands, so that breakpoints and symbol lookups have something
// to resolve against.
constexpr const char* kSource =
    "        DATADEF\n"
    "        FIELD ALPHA, 0, 4\n"
    "top:    INPUT 0, 0, KEYPAD, 1.1, [KEY_F4]\n"
    "        IF 1.1 == \"1\" GOTO top\n"
    "        END\n";

// Built once and reused for every input, so the source is assembled a single time.
struct Setup {
  SourceMap map;
  Terminal terminal{TerminalIdentity{1, 1, 0}, Disk("/nonexistent")};
  Setup() {
    map = SourceMap("fuzz.dcm", language::assemble(kSource));
  }
};

void request(Setup& s, const nlohmann::json& a) {
  Breakpoints breakpoints;
  try {
    // Limits of plus or minus 16777216 keep the offset tiny beside the 64-bit range when it is
    // added to an address.
    const auto number = [&](const char* name) { return integer_argument(a, name, -(int64_t{1} << 24), int64_t{1} << 24); };
    // The same list goes to all three setters, so each also meets entries shaped for the other
    // kinds. The default is a json value, so any type can come back and the array check is needed.
    const nlohmann::json list = a.value("breakpoints", nlohmann::json::array());
    if (list.is_array()) {
      breakpoints.set_source(list, "fuzz.dcm", s.map);
      breakpoints.set_functions(list, s.map);
      breakpoints.set_instructions(list, s.map);
      for (uint32_t offset = 0; offset < 64; ++offset) breakpoints.hit(offset);
    }
    // A memoryReference that is not a string throws here and ends the request before the variable
    // calls; one that does not parse only skips the memory views.
    if (const auto address = program_memory::parse_reference(a.value("memoryReference", ""))) {
      program_memory::disassemble(*address + number("offset"), number("instructionOffset"),
                                  integer_argument(a, "instructionCount", 0, 4096), s.map);
      program_memory::read(*address + number("offset"), integer_argument(a, "count", 0, 4096));
    }
    // The upper limit of INT32_MAX makes the narrowing to int lossless.
    const int reference = static_cast<int>(integer_argument(a, "variablesReference", 0, INT32_MAX));
    runtime_views::variables(reference, s.terminal, s.map.symbols());
    std::string error;
    runtime_views::set_variable(reference, a.value("name", ""), a.value("value", ""), error);
    runtime_views::value_of(a.value("expression", ""), s.map.symbols());
  } catch (const BadArgument&) {
  } catch (const nlohmann::json::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  reset_runtime_state();
  // With exceptions off, malformed JSON gives a discarded value, which is not an object and so is
  // skipped.
  const nlohmann::json arguments = nlohmann::json::parse(data, data + size, nullptr, false);
  if (arguments.is_object()) request(setup, arguments);
  return 0;
}
