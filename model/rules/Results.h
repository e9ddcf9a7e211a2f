#pragma once

// Internal: a run's results read out of its rows, and put into or taken from the registries.

#include "RunState.h"

class TalvorEconomy;

// How long the series ends after a run of n periods, and whether it exists at all.
std::size_t finalLength(const ResultSeries& s, std::size_t n, bool& exists);
void finalValues(const RunState& run, const ResultSeries& s, std::size_t length, double* out);

// Whole: every series and flow as the run leaves it, products, period count and time
// axis. Otherwise only periods from..to of series the rules touch.
void writeResults(const RunState& run, TalvorEconomy& economy, int32_t from, int32_t to, bool whole);
void readResults(RunState& run, const TalvorEconomy& economy, int32_t from, int32_t to);
