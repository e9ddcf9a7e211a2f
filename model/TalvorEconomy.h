#pragma once

#include "CompiledModel.h"
#include "TalvorEntity.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ModelRun;

// Entities by name, and by government name then name. Node-based maps: links, products
// and secondary products point into them, so entries never move once loaded.
using EntityRegistry = std::map<std::string, TalvorEntity>;
using GroupedEntityRegistry = std::map<std::string, EntityRegistry>;

// The whole model: settings, the three registries and the results of the last run.
// The document builds on it; the simulation runs on it.
// The entity a link names, from ways to find each kind: a government of the name, whatever
// government the link names; else that government's producer of the name; else its
// consumer. The registries' look-up and the load's index both go by this order.
template <class Government, class Producer, class Consumer>
TalvorEntity* linkTarget(Government government, Producer producer, Consumer consumer)
{
    if (TalvorEntity* e = government()) return e;
    if (TalvorEntity* e = producer()) return e;
    return consumer();
}

class TalvorEconomy {
public:
    TalvorEconomy() = default;
    TalvorEconomy(const TalvorEconomy&) = delete;
    TalvorEconomy& operator=(const TalvorEconomy&) = delete;
    virtual ~TalvorEconomy() = default;

    int32_t Timescale = 0;
    double DataYears = 100.0;
    double MaxCash = 1.0;
    double MaxTotalCash = 0;
    std::vector<double> TimeAxis;
    double Profit = 1.1;
    EntityRegistry governments;
    GroupedEntityRegistry consumers;
    GroupedEntityRegistry producers;
    int32_t PeriodCount = 100;

    // Called after each simulated period with (period, PeriodCount); may be empty. It
    // reports only, or stops the run by throwing, which leaves the series as the last
    // finished run left them and the scaled values empty.
    std::function<void(int32_t, int32_t)> progress;

    // Look-ups; none of them inserts anything.
    TalvorEntity* findGovernment(const std::string& name);
    TalvorEntity* findProducer(const std::string& govName, const std::string& name);
    const TalvorEntity* findProducer(const std::string& govName, const std::string& name) const;
    TalvorEntity* findConsumer(const std::string& govName, const std::string& name);
    // What a link names (see linkTarget).
    TalvorEntity* findEntity(const std::string& govName, const std::string& name);
    void clearRegistries();

    // Exchanges settings, registries, results, loaded state and compiled model with
    // another economy. Map nodes do not move, so every pointer between entities stays
    // valid. The callbacks belong to their owner and stay.
    void swapModel(TalvorEconomy& other);

    // Remembers series values, link flows, product prices and MaxCash as loaded; every
    // later run starts again from them, so repeated runs give identical results.
    void captureLoadedState();
    bool hasLoadedState() const { return hasLoadedState_; }
    double LoadedMaxCash = 1.0;

    // The model compiled for runs: made once after a load and kept until the model
    // changes. Without a loaded state it is compiled afresh from the series as they are.
    std::shared_ptr<const CompiledModel> compiledModel();
    // Tells the economy its registries or settings changed, so the next run compiles again.
    void modelChanged()
    {
        compiled_.reset();
        noteChange();
    }

    // A number that changes whenever what the drawings show may have changed: results,
    // scaled values, which entities and series are shown, names, colours, the time axis
    // or the registries. No two economies share one, so a drawing kept from one economy
    // is never taken for another's. The functions here that change those count on their
    // own (load, swap, runs, showSeries, modelChanged); code that writes them directly
    // calls noteChange, or a drawing kept between frames would stay as it was.
    uint64_t changes() const { return changes_; }
    void noteChange() { changes_ = nextChange(); }

    // The document's own run: set-up, periods 1 to N-1, scaling, results into the series.
    // Starts from the loaded state.
    void runSimulation();
    // Shows or hides a series in the drawings. Only shown series hold scaled values:
    // showing one divides its values by MaxCash, hiding one drops them.
    void showSeries(TalvorEntityDataTimeSeries& series, bool visible);
    // Settings, period count and time axis for a run, and each entity's series sized for
    // it with period 0 written; the periods are left to runSimulation.
    void setUpRun(int32_t kind, double years);
    // setUpRun short of writing the set-up into the series: the settings, and the model
    // compiled and checked for a run, which throws as setUpRun would. For a run that
    // follows at once and writes every series anyway.
    void prepareRun(int32_t kind, double years);

private:
    static uint64_t nextChange();

    uint64_t changes_ = nextChange();
    bool hasLoadedState_ = false;
    std::shared_ptr<const CompiledModel> compiled_;
    // The last run, kept so that the next one starts on its memory rather than on fresh
    // pages the kernel must clear; only runs small beside the machine's memory are kept.
    std::shared_ptr<ModelRun> spareRun_;
};
