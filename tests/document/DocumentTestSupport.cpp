/*
 * Implements the shared test helpers: scratch directories named with a "doc-" prefix under the
 * process's scratch folder, a splitter of exported CSV text into cells, and a lookup of a cell by
 * entity block, column header and period. csvOf loads a model with a recording observer and
 * returns its export. A failed load is marked as a test failure, but the export is still returned.
 */
#include "DocumentTestSupport.h"
#include "ScratchFolder.h"

#include "CsvExport.h"
#include "NumberParse.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace doctest {

std::string scratchDirectory(const std::string& name)
{
    return processScratchFolder("doc-" + name).string();
}

CsvCells::CsvCells(const std::string& csv)
{
    std::istringstream in(csv);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::string cell;
        // There is no quoting, so a comma inside a name shifts the later cells. A cell is stored
        // only when a comma closes it, so text after a line's last comma is not kept.
        for (char c : line) {
            if (c == ',') {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell += c;
            }
        }
        lines_.push_back(cells);
    }
}

std::string CsvCells::at(const std::string& entity, const std::string& column, int period) const
{
    const auto& header = lines_.at(0);
    // A block starts at the entity's name and runs to its second empty header cell.
    for (std::size_t start = 0; start < header.size(); ++start) {
        if (header[start] != entity) {
            continue;
        }
        int empties = 0;
        // With the header "G1,Balance,Income,,Welfare,,P1", the search for G1 looks at Balance,
        // Income, the first empty cell and Welfare, then stops at the second empty cell, before
        // P1's columns.
        for (std::size_t k = start + 1; k < header.size() && empties < 2; ++k) {
            if (header[k].empty()) {
                ++empties;
            } else if (header[k] == column) {
                return lines_.at(static_cast<std::size_t>(period) + 1).at(k);
            }
        }
    }
    throw std::out_of_range("no column " + column + " for " + entity);
}

double CsvCells::number(const std::string& entity, const std::string& column, int period) const
{
    double value = 0;
    std::string text = at(entity, column, period);
    // Text that scanDouble rejects, including an empty cell, throws rather than reading as zero.
    if (!scanDouble(text.c_str(), value)) {
        throw std::invalid_argument("not a number: " + text);
    }
    return value;
}

std::string csvOf(const std::string& modelPath)
{
    CBrennicDoc document;
    RecordingObserver observer;
    auto outcome = document.open(modelPath, &observer);
    EXPECT_TRUE(outcome.ok) << outcome.message;
    return buildCsv(document);
}

}  // namespace doctest
