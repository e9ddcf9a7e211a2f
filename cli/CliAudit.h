#pragma once

#include "TalvorEconomy.h"

#include <iosfwd>
#include <string>

// --audit: prints, per period from 0, the change of all money and the rows of the whole
// model's flow matrix that explain it, a legend line per column and one verdict line. The
// run is read, not repeated. Returns false, after naming `modelPath` on `err`, when some
// identity is off by more than rounding.
bool printMoneyAudit(const TalvorEconomy& economy, const std::string& modelPath, std::ostream& out,
                     std::ostream& err);
