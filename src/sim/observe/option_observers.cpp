/*
 * Builds the observers a run's options call for and puts them on the hub in the order they are to
 * be told. The objects are held in function statics because the hub stores raw pointers, so an
 * observer has to leave the hub before it is destroyed. The limits and reports keep references to
 * the source map, which must outlive them.
 */
#include "sim/observe/option_observers.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sim/observe/coverage.h"
#include "sim/observe/run_limits.h"
#include "sim/observe/run_observer.h"
#include "sim/observe/stop_requests.h"
#include "sim/observe/trace_log.h"

bool install_option_observers(const Options& options, const SourceMap& map, Terminal& terminal, std::string& error) {
  ObserverHub& hub = ObserverHub::instance();
  static std::unique_ptr<RunLimits> limits;
  static std::unique_ptr<TraceLog> trace;
  // Installed again (runs in one process), they replace the ones before.
  if (limits) hub.remove(limits.get());
  if (trace) hub.remove(trace.get());
  // Destroyed before the open below, so the old log is gone before its file may be truncated for
  // the new one.
  trace.reset();
  limits = std::make_unique<RunLimits>(RunLimitSettings{options.max_commands, options.timeout}, map, terminal);
  hub.add(limits.get());
  if (!options.trace.empty()) {
    // A trace named "-" goes to descriptor 2, standard error; another name is created or emptied.
    const int fd = options.trace == "-" ? 2 : open(options.trace.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return error = "cannot write the trace " + options.trace + ": " + std::strerror(errno), false;
    trace = std::make_unique<TraceLog>(fd, options.trace, map);
    hub.add(trace.get());
  }
  catch_stop_signals();
  // The timer starts last, so a trace that cannot be opened returns before any time limit is
  // running.
  if (!options.timeout.empty() && !start_wall_clock_limit(std::strtod(options.timeout.c_str(), nullptr)))
    return error = std::string("cannot set the timer of --timeout: ") + std::strerror(errno), false;
  return true;
}

void install_report_observers(const Options& options, const SourceMap& map, FailureReport::Sink sink) {
  ObserverHub& hub = ObserverHub::instance();
  static std::unique_ptr<FailureReport> failures;
  // The assignment below frees the old report, so the hub must drop its pointer first.
  if (failures) hub.remove(failures.get());
  failures = std::make_unique<FailureReport>(map, std::move(sink));
  hub.add(failures.get());
  if (!options.coverage.empty()) {
    static std::unique_ptr<ProgramCoverage> coverage;
    if (coverage) hub.remove(coverage.get());
    coverage = std::make_unique<ProgramCoverage>(map, options.coverage);
    hub.add(coverage.get());
  }
}
