#pragma once

// Internal: a run's results read out of its rows, and put into or taken from the registries.

#include "RunState.h"

class TalvorEconomy;

// How long the series ends after a run of n periods, and whether it exists at all.
std::size_t finalLength(const ResultSeries& s, std::size_t n, bool& exists);
void finalValues(const RunState& run, const ResultSeries& s, std::size_t length, double* out);

// Every series and flow as the run leaves it, link amounts, products, period count and
// time axis.
void writeResults(const RunState& run, TalvorEconomy& economy);
