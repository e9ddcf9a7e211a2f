#pragma once

#include "TalvorEntity.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Entities by name, and by government name then name. Node-based maps: links, products
// and secondary products point into them, so entries never move once loaded.
using EntityRegistry = std::map<std::string, TalvorEntity>;
using GroupedEntityRegistry = std::map<std::string, EntityRegistry>;

// The whole model: settings, the three registries and the results of the last run.
// The document builds on it; the simulation runs on it.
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
    // reports only: the series need not hold the run's values until the run ends.
    std::function<void(int32_t, int32_t)> progress;
    // Called after each simulated period, like progress, with every series holding the
    // values of the periods run so far, which it may read and change. A run with it set
    // keeps its values in the series throughout, which is slower.
    std::function<void(int32_t, int32_t)> inspect;

    // Look-ups; none of them inserts anything.
    TalvorEntity* findGovernment(const std::string& name);
    TalvorEntity* findProducer(const std::string& govName, const std::string& name);
    TalvorEntity* findConsumer(const std::string& govName, const std::string& name);
    // A government by name alone first, then a producer, then a consumer.
    TalvorEntity* findEntity(const std::string& govName, const std::string& name);
    void clearRegistries();

    // Exchanges settings, registries, results and loaded state with another economy. Map
    // nodes do not move, so every pointer between entities stays valid. The progress
    // callback belongs to its owner and stays.
    void swapModel(TalvorEconomy& other);

    // Remembers series values, link flows, product prices and MaxCash as loaded; every
    // later run starts again from them, so repeated runs give identical results.
    void captureLoadedState();
    double LoadedMaxCash = 1.0;

    // The run: set-up, periods 1 to N-1, scaling. Starts from the loaded state.
    void runSimulation();
    void setUpRun(int32_t kind, double years);
    void simulatePeriod(int32_t i);
    // Whether the last run went over the dense arrays rather than the model's objects.
    bool lastRunDense() const { return lastRunDense_; }

private:
    // setUpRun that, when restoring, first returns every entity to its loaded state
    // (series, link flows, product prices) in the same walk.
    void setUpRunFrom(int32_t kind, double years, bool restoring);
    bool hasLoadedState_ = false;
    bool lastRunDense_ = false;
};
