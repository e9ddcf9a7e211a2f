#pragma once

#include "TalvorEconomy.h"

#include <string>

// A short table of the last period: per government "TotalCash", "Count" and "Balance",
// then the run's MaxTotalCash.
std::string cliSummary(TalvorEconomy& economy);
