#pragma once

#include "Experiment.h"
#include "ExperimentModel.h"

#include <filesystem>
#include <string>

// A model of three entities whose results follow from the overrides alone, so that the
// experiment machinery can be checked without the economics: a government G, a producer
// G/P and a consumer G/C. Each series value is the period plus a tenth of the series'
// place plus the sum of the starting values; "TaxRate" follows its shocks. Its money
// flows have one economy, G, with every sector, and "all"; a flow cell's value is the
// period plus the sum plus a number of its own.
class FormulaModel : public ExperimentModel {
public:
    explicit FormulaModel(int periods = 4);
    const std::vector<ModelEntity>& entities() const override { return entities_; }
    const std::vector<FlowMatrix>& flowShapes() const override { return shapes_; }
    std::optional<std::string> check(const RunOverrides& overrides) const override;
    RunResult run(const RunOverrides& overrides, const std::vector<OutputRow>& rows) const override;

private:
    int periods_;
    std::vector<ModelEntity> entities_;
    std::vector<FlowMatrix> shapes_;
};

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);
// A fresh folder for one test.
std::filesystem::path scratchFolder(const std::string& name);
// The experiment of the body's elements over an empty model, both written into the folder;
// throws if the file is refused.
Experiment readStudy(const std::filesystem::path& folder, const std::string& body);
