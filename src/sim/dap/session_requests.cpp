// The requests that set a session up and look at the stopped program:
// capabilities, launch and attach, breakpoints, threads, frames, variables,
// evaluation, memory and sources.
#include <filesystem>

#include "core/state.h"
#include "platform/terminal.h"
#include "sim/dap/arguments.h"
#include "sim/dap/debug_session.h"
#include "sim/dap/engine/program_memory.h"
#include "sim/dap/engine/runtime_views.h"

using nlohmann::json;

namespace {

// Offsets and counts in memory requests: far beyond the program area, well
// inside what their sums can hold.
constexpr int64_t kSpan = int64_t{1} << 24;

}  // namespace

// Pairs each request name with its handler and says whether the request needs a run. handle
// refuses a route marked true while terminal_ is null or the run is ending, which is why
// on_variables can dereference terminal_ without a check. A handler marked false gets no such
// guard and must cope without a program. stepIn shares on_next with next.
const DebugSession::Route DebugSession::kRoutes[] = {
    {"initialize", &DebugSession::on_initialize, false},
    {"launch", &DebugSession::on_launch, false},
    {"attach", &DebugSession::on_attach, false},
    {"setBreakpoints", &DebugSession::on_set_breakpoints, false},
    {"setFunctionBreakpoints", &DebugSession::on_set_function_breakpoints, false},
    {"setInstructionBreakpoints", &DebugSession::on_set_instruction_breakpoints, false},
    {"setExceptionBreakpoints", &DebugSession::on_set_exception_breakpoints, false},
    {"configurationDone", &DebugSession::on_configuration_done, false},
    {"continue", &DebugSession::on_continue, true},
    {"next", &DebugSession::on_next, true},
    {"stepIn", &DebugSession::on_next, true},
    {"stepOut", &DebugSession::on_step_out, true},
    {"stepBack", &DebugSession::on_step_back, true},
    {"reverseContinue", &DebugSession::on_reverse_continue, true},
    {"pause", &DebugSession::on_pause, true},
    {"threads", &DebugSession::on_threads, false},
    {"stackTrace", &DebugSession::on_stack_trace, true},
    {"scopes", &DebugSession::on_scopes, true},
    {"variables", &DebugSession::on_variables, true},
    {"setVariable", &DebugSession::on_set_variable, true},
    {"evaluate", &DebugSession::on_evaluate, true},
    {"disassemble", &DebugSession::on_disassemble, true},
    {"readMemory", &DebugSession::on_read_memory, true},
    {"loadedSources", &DebugSession::on_loaded_sources, false},
    {"terminate", &DebugSession::on_terminate, true},
    {"disconnect", &DebugSession::on_disconnect, false},
};

// Searches the table in order, checks that the run is in the state the route needs, and calls the
// handler. The handler sends its own answer through respond or fail; what it throws over bad
// arguments is turned into the failure answer here.
void DebugSession::handle(const json& request) {
  const std::string command = request["command"].get<std::string>();
  for (const Route& route : kRoutes) {
    if (command != route.command) continue;
    if (route.needs_run && terminal_ == nullptr) return channel_->fail(request, "the program is not running yet");
    if (route.needs_run && ending_) return channel_->fail(request, "the program has ended");
    try {
      (this->*route.handler)(request);
    } catch (const json::exception& e) {
      // json::value falls back to its default only when the key is missing. A key with a value of
      // another type throws, so an evaluate request whose "expression" is the number 5 ends up
      // here.
      channel_->fail(request, std::string("malformed arguments: ") + e.what());
    } catch (const BadArgument& e) {
      channel_->fail(request, e.message);
    }
    // Also reached after a caught exception: the request has its answer by then, and going on
    // would add a second one, "unknown request".
    return;
  }
  channel_->fail(request, "unknown request '" + command + "'");
}

namespace {

// Missing arguments, or arguments that are no object, become an empty object, because json::value
// throws on anything else. Handlers can then read each key with a default.
json arguments_of(const json& request) {
  return request.contains("arguments") && request["arguments"].is_object() ? request["arguments"] : json::object();
}

json source_of(const SourceMap& map) {
  return {{"name", std::filesystem::path(map.path()).filename().string()}, {"path", map.path()}};
}

// The label of the block that holds offset: the last one at or before it.
std::string frame_name(const SourceMap& map, uint32_t offset) {
  // Stays "program" when offset lies before the first label. Each match overwrites the one before,
  // so the result relies on labels() being in ascending order of offset: with labels at 10 and 40,
  // offset 25 gives the one at 10 and offset 52 the one at 40.
  std::string name = "program";
  for (const language::LabelPlace& label : map.labels())
    if (label.offset <= offset) name = label.name;
  return name;
}

}  // namespace

void DebugSession::on_initialize(const json& request) {
  // The filter names come back in setExceptionBreakpoints, where on_set_exception_breakpoints
  // compares them as text, so both places must change together.
  const json filters = json::array({
      {{"filter", "failure"}, {"label", "a disk or serial operation failed"}, {"default", false}},
      {{"filter", "unknown"}, {"label", "Unknown command"}, {"default", true}},
  });
  channel_->respond(request, {{"supportsConfigurationDoneRequest", true},
                              {"supportsFunctionBreakpoints", true},
                              {"supportsConditionalBreakpoints", true},
                              {"supportsHitConditionalBreakpoints", true},
                              {"supportsInstructionBreakpoints", true},
                              {"supportsEvaluateForHovers", true},
                              {"supportsStepBack", true},
                              {"supportsSetVariable", true},
                              {"supportsDisassembleRequest", true},
                              {"supportsReadMemoryRequest", true},
                              {"supportsLoadedSourcesRequest", true},
                              {"supportsTerminateRequest", true},
                              {"supportTerminateDebuggee", attach_mode_},
                              {"exceptionBreakpointFilters", filters}});
}

// Refused when attaching, or once there is a terminal. When launcher_ returns a non-empty error,
// launched_ stays as it was and no "initialized" event goes out.
void DebugSession::on_launch(const json& request) {
  if (attach_mode_) return channel_->fail(request, "this adapter attaches to a running window: use attach");
  if (terminal_ != nullptr) return channel_->fail(request, "the run is launched already");
  const json arguments = arguments_of(request);
  const std::string error = launcher_(arguments);
  if (!error.empty()) return channel_->fail(request, error);
  stop_on_entry_ = arguments.value("stopOnEntry", false);
  launched_ = true;
  // The response goes first, then the event, which tells the client that it may now send its
  // breakpoints and finish with configurationDone.
  channel_->respond(request);
  channel_->event("initialized");
}

// Starts nothing, since the window already runs: it marks the session as launched, goes through
// the same response and event as on_launch, and tells the console where the program stands.
void DebugSession::on_attach(const json& request) {
  if (!attach_mode_) return channel_->fail(request, "this adapter launches its own run: use launch");
  launched_ = true;
  channel_->respond(request);
  channel_->event("initialized");
  output("attached to the window at " + place(current_));
}

void DebugSession::on_set_breakpoints(const json& request) {
  const json arguments = arguments_of(request);
  // A request without a source yields an empty path, and one without breakpoints an empty list;
  // neither is an error here. A source that is no object throws and is answered by handle.
  const std::string path = arguments.value("source", json::object()).value("path", "");
  const json wanted = arguments.value("breakpoints", json::array());
  channel_->respond(request, {{"breakpoints", breakpoints_.set_source(wanted, path, map_)}});
}

void DebugSession::on_set_function_breakpoints(const json& request) {
  const json wanted = arguments_of(request).value("breakpoints", json::array());
  channel_->respond(request, {{"breakpoints", breakpoints_.set_functions(wanted, map_)}});
}

void DebugSession::on_set_instruction_breakpoints(const json& request) {
  const json wanted = arguments_of(request).value("breakpoints", json::array());
  channel_->respond(request, {{"breakpoints", breakpoints_.set_instructions(wanted, map_)}});
}

void DebugSession::on_set_exception_breakpoints(const json& request) {
  // The request carries the whole new choice, so both flags are cleared first: a list with only
  // "failure" turns "unknown" off, and an empty list turns off both.
  break_on_failure_ = break_on_unknown_ = false;
  for (const json& filter : arguments_of(request).value("filters", json::array())) {
    if (!filter.is_string()) continue;
    break_on_failure_ |= filter == "failure";
    break_on_unknown_ |= filter == "unknown";
  }
  channel_->respond(request);
}

void DebugSession::on_configuration_done(const json& request) {
  configured_ = true;
  channel_->respond(request);
}

void DebugSession::on_threads(const json& request) {
  // The program is shown as a single thread with the fixed id 1, and this answer is the same
  // before a launch.
  channel_->respond(request, {{"threads", json::array({{{"id", 1}, {"name", "terminal"}}})}});
}

void DebugSession::on_stack_trace(const json& request) {
  json frame = {{"id", 1}, {"name", frame_name(map_, current_) + ": " + place(current_)},
                {"line", 0}, {"column", 0}, {"instructionPointerReference", program_memory::reference(current_)}};
  if (const int line = map_.line_of(current_); line > 0) {
    frame["source"] = source_of(map_);
    frame["line"] = line;
    frame["column"] = 1;
  }
  channel_->respond(request, {{"stackFrames", json::array({frame})}, {"totalFrames", 1}});
}

void DebugSession::on_scopes(const json& request) {
  channel_->respond(request, {{"scopes", runtime_views::scopes()}});
}

void DebugSession::on_variables(const json& request) {
  // The upper bound keeps the narrowing to int from changing the value.
  const int reference = static_cast<int>(integer_argument(arguments_of(request), "variablesReference", 0, INT32_MAX));
  channel_->respond(request, {{"variables", runtime_views::variables(reference, *terminal_, map_.symbols())}});
}

void DebugSession::on_set_variable(const json& request) {
  const json arguments = arguments_of(request);
  std::string error;
  const std::optional<std::string> value = runtime_views::set_variable(
      static_cast<int>(integer_argument(arguments, "variablesReference", 0, INT32_MAX)), arguments.value("name", ""), arguments.value("value", ""), error);
  // No value means the change was refused, and error then holds the text for the client.
  if (!value) return channel_->fail(request, error);
  channel_->respond(request, {{"value", *value}});
}

// A value ("1.2", "RESULT"), a condition of IF ("1.2 < 5"), or in the
// console a script line that goes to the program as input.
void DebugSession::on_evaluate(const json& request) {
  const json arguments = arguments_of(request);
  const std::string expression = arguments.value("expression", "");
  const bool console = arguments.value("context", "") == "repl";
  // Tried first in every context, so console text that names a field or register shows its value
  // and is not queued as input.
  if (const auto value = runtime_views::value_of(expression, map_.symbols()))
    return channel_->respond(request, {{"result", *value}, {"variablesReference", 0}});
  if (console) {
    ScriptError error;
    // The newline makes the expression a complete script line. A parse error is dropped on
    // purpose, and a line that gives no events is passed over too: the text may still be a
    // condition, which is tried next.
    if (auto events = parse_script(expression + "\n", error); events && !events->empty()) {
      // Goes behind the input already queued, so lines typed one after another keep their order.
      input_.insert(input_.end(), events->begin(), events->end());
      return channel_->respond(request, {{"result", "queued " + std::to_string(events->size()) +
                                                        (events->size() == 1 ? " event" : " events") + " as input"},
                                         {"variablesReference", 0}});
    }
  }
  std::string error;
  if (const auto condition = compile_condition(expression, error, map_.symbols())) {
    evaluating_ = true;
    const bool holds = condition_holds(*condition);
    evaluating_ = false;
    return channel_->respond(request, {{"result", holds ? "true" : "false"}, {"variablesReference", 0}});
  }
  // Reached when no reading fitted. The message mentions script lines only for the console, as
  // they were tried only there.
  channel_->fail(request, "'" + expression + "' is no field, register, condition" + (console ? " or script line" : ""));
}

void DebugSession::on_disassemble(const json& request) {
  const json arguments = arguments_of(request);
  const auto address = program_memory::parse_reference(arguments.value("memoryReference", ""));
  if (!address) return channel_->fail(request, "a memory reference is a program offset such as 0x0012");
  // The byte offset is added to the reference, while the instruction offset is passed on for
  // disassemble to apply. Both may be negative: 0x0012 with offset -2 asks from 0x0010. The sum
  // itself is not checked here and may lie outside the program.
  channel_->respond(request, program_memory::disassemble(*address + integer_argument(arguments, "offset", -kSpan, kSpan),
                                                         integer_argument(arguments, "instructionOffset", -kSpan, kSpan),
                                                         integer_argument(arguments, "instructionCount", 0, kSpan), map_));
}

void DebugSession::on_read_memory(const json& request) {
  const json arguments = arguments_of(request);
  const auto address = program_memory::parse_reference(arguments.value("memoryReference", ""));
  if (!address) return channel_->fail(request, "a memory reference is a program offset such as 0x0012");
  // Unlike the offset, the count cannot be negative; zero is accepted.
  channel_->respond(request, program_memory::read(*address + integer_argument(arguments, "offset", -kSpan, kSpan),
                                                  integer_argument(arguments, "count", 0, kSpan)));
}

void DebugSession::on_loaded_sources(const json& request) {
  json sources = json::array();
  // Without a source map the answer is an empty list, not a failure.
  if (!map_.empty()) sources.push_back(source_of(map_));
  channel_->respond(request, {{"sources", sources}});
}
