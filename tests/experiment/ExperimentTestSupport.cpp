/*
 * Implements the formula model and the file helpers used by the experiment tests. FormulaModel
 * computes every value from a run's overrides and its rows alone, and readStudy writes a study
 * plus an empty model into a folder and reads the study back.
 */
#include "ExperimentTestSupport.h"
#include "ScratchFolder.h"
#include "ExperimentReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <variant>

// Entities are listed as G, P, C, so a row's entity index (0, 1, 2) is also the hundreds added to
// its values. The flow shapes are economy "G" and the whole, "all".
FormulaModel::FormulaModel(int periods) : periods_(periods)
{
    entities_.push_back({EntityKind::Government, {"", "G"}, {"Balance", "Count", "TotalCash"}});
    entities_.push_back({EntityKind::Producer, {"G", "P"}, {"Balance", "Count", "TaxRate", "Wages"}});
    entities_.push_back({EntityKind::Consumer, {"G", "C"}, {"Balance", "Count", "TaxRate"}});
    shapes_.resize(2);
    shapes_[0].economy = "G";
    shapes_[0].hasGovernment = true;
    shapes_[1].economy = "all";
    shapes_[1].hasGovernment = true;
    shapes_[1].whole = true;
}

// Refuses the attribute "Bogus", a Settings value below 1, and any entity other than G, P or C.
std::optional<std::string> FormulaModel::check(const RunOverrides& overrides) const
{
    for (const StartValue& start : overrides.starts) {
        if (start.attribute == "Bogus") return "no attribute \"Bogus\"";
        if (start.scope == StartValue::Scope::Settings && start.value < 1) return "too few years";
        if (start.scope != StartValue::Scope::Settings && start.entity.name != "G" && start.entity.name != "P"
            && start.entity.name != "C")
            return "no such entity";
    }
    return std::nullopt;
}

RunResult FormulaModel::run(const RunOverrides& overrides, const std::vector<OutputRow>& rows) const
{
    double sum = 0;
    int periods = periods_;
    // A Settings start sets the number of periods, with the last one winning; every other start
    // adds to sum. A NaN start makes every value NaN.
    for (const StartValue& start : overrides.starts) {
        if (start.scope == StartValue::Scope::Settings) periods = static_cast<int>(start.value);
        else sum += start.value;
    }
    RunResult result;
    // Years run 0, 0.5, 1 and so on, one per period.
    for (int i = 0; i < periods; ++i) result.years.push_back(0.5 * i);
    for (const OutputRow& row : rows) {
        if (row.flow) {
            std::vector<double> values;
            const double own = 1000 + 100 * static_cast<double>(row.economy) + 10 * static_cast<double>(row.transaction)
                               + static_cast<double>(row.sector);
            for (int i = 0; i < periods; ++i) values.push_back(i + sum + own);
            result.rows.push_back(std::move(values));
            continue;
        }
        const std::vector<std::string>& names = entities_[row.entity].series;
        // place is the series' index in its entity's list, or the list's length when the series is
        // absent from it.
        const auto place = static_cast<double>(std::find(names.begin(), names.end(), row.series) - names.begin());
        std::vector<double> values;
        for (int i = 0; i < periods; ++i) {
            double value = i + place / 10 + sum + static_cast<double>(row.entity) * 100;
            for (const SeriesShock& shock : overrides.shocks) {
                // A shock matches by series name only, from its From period through its To period,
                // and runs open-ended when To is negative; a later matching shock overrides an
                // earlier one. For example, TaxRate with From 1, To 2 and Value 9 gives 9 in
                // periods 1 and 2.
                if (shock.series == row.series && i >= shock.from && (shock.to < 0 || i <= shock.to)) value = shock.value;
            }
            values.push_back(value);
        }
        result.rows.push_back(std::move(values));
    }
    return result;
}

std::string readText(const std::filesystem::path& path)
{
    // Reads the whole file byte for byte, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << text;
}

std::filesystem::path scratchFolder(const std::string& name)
{
    return processScratchFolder("experiment-" + name);
}

Experiment readStudy(const std::filesystem::path& folder, const std::string& body)
{
    // The model file holds only an empty Settings element; the study refers to it by name.
    writeText(folder / "model.xml", "<Settings/>");
    writeText(folder / "study.xml", "<Experiment Model=\"model.xml\" Name=\"study\">\n" + body + "</Experiment>\n");
    auto read = readExperiment((folder / "study.xml").string());
    // readExperiment returns either the experiment or a reason, and a reason becomes an exception.
    if (auto* reason = std::get_if<std::string>(&read)) throw std::runtime_error(*reason);
    return std::get<Experiment>(read);
}
