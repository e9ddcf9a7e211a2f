#pragma once

#include "TalvorEconomy.h"

#include <iosfwd>

// --audit: runs the money audit over the loaded model and prints one line per period
// (start, end, each term, unexplained remainder) and the largest remainder relative to
// the money in the economy. The economy is left as after a normal run. Returns false,
// after one line on `err`, when the remainder is more than rounding.
bool printMoneyAudit(TalvorEconomy& economy, std::ostream& out, std::ostream& err);
