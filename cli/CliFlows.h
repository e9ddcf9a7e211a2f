#pragma once

#include "NumberFormat.h"
#include "TalvorEconomy.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

// --flows FILE: every cell of every period's money-flow matrices as tidy CSV rows. Returns
// the failure, naming the file, or nothing.
std::optional<std::string> writeFlowsCsv(const TalvorEconomy& economy, const std::string& path, CsvDigits digits);

// The refusal of a --flows-table period the run does not have, or nothing.
std::optional<std::string> checkFlowsPeriod(const TalvorEconomy& economy, int32_t period);
// --flows-table PERIOD: that period's matrix of each economy, then of the whole model.
void printFlowsTable(const TalvorEconomy& economy, int32_t period, std::ostream& out);
