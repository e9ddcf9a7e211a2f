#pragma once

#include "CBrennicDoc.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Helpers shared by the document tests: paths of the data files, whole-file reads and
// writes, a recording observer and a reader of exported cells.
namespace doctest {

inline std::string dataPath(const std::string& name) { return std::string(BRENNIC_TEST_DATA) + "/" + name; }
inline std::string examplePath(const std::string& name) { return std::string(BRENNIC_EXAMPLES) + "/" + name; }

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh scratch directory for one test.
std::string scratchDirectory(const std::string& name);

struct RecordingObserver : LoadObserver {
    std::vector<std::string> unresolved;
    int accepted = 0;
    int periods = 0;
    void linkNotFound(const std::string& text) override { unresolved.push_back(text); }
    void modelAccepted() override { ++accepted; }
    void periodSimulated(int32_t, int32_t) override { ++periods; }
};

// The cells of an exported file, addressed by entity, column header and period. Columns
// are found within the entity's block by their header text.
class CsvCells {
public:
    explicit CsvCells(const std::string& csv);
    // The cell of the first column headed `column` in the block of `entity`.
    std::string at(const std::string& entity, const std::string& column, int period) const;
    double number(const std::string& entity, const std::string& column, int period) const;
    std::size_t lineCount() const { return lines_.size(); }

private:
    std::vector<std::vector<std::string>> lines_;
};

// The exported text of a model file loaded on its own.
std::string csvOf(const std::string& modelPath);

}  // namespace doctest
