#pragma once

#include "CliOptions.h"

#include <iosfwd>

class CBrennicDoc;

// Carries out parsed options: load as Open does, recalculate, write the outputs, print
// the summary. Returns the exit status: 0 on success, 1 after one line on `err` naming
// the file and the reason.
int runCli(const CliOptions& options, std::ostream& out, std::ostream& err);
// The same in `document`, a new one, which the caller may keep past the call.
int runCli(const CliOptions& options, CBrennicDoc& document, std::ostream& out, std::ostream& err);
