#pragma once
// The counts as the HTTP port serves them: /metrics in the Prometheus text
// format, /status.json for the status page.
#include <string>

#include "collect/metrics.h"

namespace collect {

std::string prometheus_text(const MetricsSnapshot& counts, const std::string& version);
std::string status_json(const MetricsSnapshot& counts, const std::string& version);

}  // namespace collect
