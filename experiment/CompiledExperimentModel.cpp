#include "ExperimentModel.h"

#include "CBrennicDoc.h"
#include "CompiledModel.h"
#include "ModelRun.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>

namespace {

// The model as loaded, compiled once; every run is a ModelRun of the one compiled model.
class CompiledExperimentModel : public ExperimentModel {
public:
    std::optional<std::string> load(const std::string& path)
    {
        document_.onNewDocument();
        // Read and set up, not run: the runs are the experiment's, each failing as itself.
        CBrennicDoc::OpenOutcome outcome = document_.open(path, nullptr, CBrennicDoc::FirstRun::SetUp);
        if (!outcome.ok) return outcome.message;
        // The document compiled its model as it set it up; the runs share that one.
        compiled_ = document_.compiledModel();
        // Which series an entity has is known before any run.
        for (std::size_t e = 0; e < compiled_->entityCount(); ++e) {
            const EntityResults results = ModelRun::entityNames(*compiled_, e);
            ModelEntity& entity = entities_.emplace_back();
            entity.kind = results.kind;
            entity.name = {results.kind == EntityKind::Government ? std::string() : std::string(results.government),
                           std::string(results.name)};
            for (const SeriesResult& series : results.series) entity.series.emplace_back(series.name);
            for (const SeriesResult& flow : results.flows) entity.series.emplace_back(flow.name);
            std::sort(entity.series.begin(), entity.series.end());
            entity.series.erase(std::unique(entity.series.begin(), entity.series.end()), entity.series.end());
        }
        return std::nullopt;
    }

    const std::vector<ModelEntity>& entities() const override { return entities_; }
    // Read from a run of the model's own values, the first time they are asked for: most
    // experiments write no money flows.
    const std::vector<FlowMatrix>& flowShapes() const override
    {
        std::call_once(shapesRead_, [this] {
            try {
                ModelRun probe(compiled_);
                probe.run();
                const MoneyFlows flows(document_, *compiled_, probe);
                if (flows.periodCount() > 0) shapes_ = flows.period(0).economies;
            } catch (const std::exception&) {
                // A model whose run fails has no shapes; its runs report the failure.
            }
        });
        return shapes_;
    }

    std::optional<std::string> check(const RunOverrides& overrides) const override
    {
        return checkOverrides(*compiled_, overrides);
    }

    RunResult run(const RunOverrides& overrides, const std::vector<OutputRow>& rows) const override
    {
        return runIn(nullptr, overrides, rows);
    }

    std::unique_ptr<RunWorkspace> workspace() const override { return std::make_unique<Workspace>(); }

    RunResult runIn(RunWorkspace* workspace, const RunOverrides& overrides, const std::vector<OutputRow>& rows,
                    const std::function<bool()>& carryOn = {}) const override
    {
        std::optional<ModelRun> own;
        auto* mine = dynamic_cast<Workspace*>(workspace);
        std::optional<ModelRun>& held = mine != nullptr ? mine->run : own;
        if (held) {
            held->restart(overrides);
        } else {
            held.emplace(compiled_, overrides);
        }
        ModelRun& run = *held;
        run.run(carryOn ? RunProgress([&carryOn](int32_t, int32_t) { return carryOn(); }) : RunProgress());
        RunResult result;
        result.years = run.timeAxis();
        result.rows.reserve(rows.size());
        std::optional<MoneyFlows> flows;
        for (const OutputRow& row : rows) {
            if (row.flow && !flows) flows.emplace(document_, *compiled_, run);
            result.rows.push_back(row.flow ? std::vector<double>(flows->periodCount()) : run.series(row.entity, row.series));
        }
        if (flows) {
            // One period's matrices at a time, each cell into its row.
            for (int32_t period = 0; period < flows->periodCount(); ++period) {
                const PeriodFlows matrices = flows->period(period);
                for (std::size_t k = 0; k < rows.size(); ++k) {
                    const OutputRow& row = rows[k];
                    if (row.flow)
                        result.rows[k][static_cast<std::size_t>(period)] =
                            matrices.economies.at(row.economy).at(row.transaction, row.sector);
                }
            }
        }
        return result;
    }

private:
    struct Workspace : RunWorkspace {
        std::optional<ModelRun> run;  // the thread's last run
    };

    CBrennicDoc document_;
    std::shared_ptr<const CompiledModel> compiled_;
    std::vector<ModelEntity> entities_;
    mutable std::once_flag shapesRead_;
    mutable std::vector<FlowMatrix> shapes_;
};

}  // namespace

std::unique_ptr<ExperimentModel> loadExperimentModel(const std::string& path, std::string& failure)
{
    auto model = std::make_unique<CompiledExperimentModel>();
    if (auto problem = model->load(path)) {
        failure = *problem;
        return nullptr;
    }
    return model;
}
