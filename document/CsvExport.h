#pragma once

#include "ModelRun.h"
#include "NumberFormat.h"
#include "TalvorEconomy.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Every series and link flow of every entity, one line per period after a header line:
// governments, then producers, then consumers, each in registry order. Each entity gives
// a block of its name, its series, an empty cell, its links' flows and an empty cell;
// every cell ends with a comma, nothing is quoted, a government's first cell in a period
// line is the period number and a blank. A period that a series or flow does not hold
// gives an empty cell. Numbers as "%g" writes them, whatever the locale.
std::string buildCsv(const TalvorEconomy& economy);

// Appends one field of a separated file, quoted (quotes doubled) only when it holds the
// separator, a quote or a line end.
void appendCsvField(std::string& out, std::string_view text, char separator = ',');

class CsvLayout;

// The export's text, laid out once from what holds its values.
class CsvText {
public:
    explicit CsvText(const TalvorEconomy& economy, CsvDigits digits = CsvDigits::Six);
    // A run read where its values lie: the text that the economy the run's model was
    // compiled from gives once the run's results are in it. A finished run that keeps its
    // rows, or a ReadAsItGoes run, whose lines are made as its rows become final while it
    // runs aside (runAside before write; endAside after).
    explicit CsvText(ModelRun& run, CsvDigits digits = CsvDigits::Six);
    ~CsvText();
    CsvText(const CsvText&) = delete;
    CsvText& operator=(const CsvText&) = delete;

    // Whether the text is large enough (some hundred megabytes) that it had better go to
    // the disk past the system's file cache: written once, it would only push out what the
    // user reads next, and copying it into the cache would cost more than making it.
    bool large() const;

    // The text in pieces, in order, each given to `write`; stops, returning false, as soon
    // as `write` does. Written aside, `write` is called on a thread of the export's own
    // while the next lines are made (one piece at a time, in order, never after this has
    // returned): worth it when `write` mostly waits on a disk, as past the file cache;
    // where it copies into the cache, the third thread only slows the two that make the
    // lines. The values must stay as they are until it returns.
    bool write(const std::function<bool(std::string_view)>& write, bool writeAside = false);

private:
    std::unique_ptr<CsvLayout> layout_;
};

// CsvText(economy).write(write, writeAside).
bool writeCsv(const TalvorEconomy& economy, const std::function<bool(std::string_view)>& write,
              bool writeAside = false);
