#pragma once
// The balance report in its three forms: report.json for tools,
// report.md for people, report.svg for the eye (the per-upgrade effects with
// their intervals, and the level curve), drawn as plain SVG.

#include <nlohmann/json.hpp>
#include <string>

#include "sim/balance_report.h"

namespace sim {

nlohmann::ordered_json reportJson(const BalanceReport& report);
std::string reportMarkdown(const BalanceReport& report);
std::string reportSvg(const BalanceReport& report);

}  // namespace sim
