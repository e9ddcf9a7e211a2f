/*
 * Implements the economy's name look-ups, the reset of its registries, the process-wide change
 * counter and the exchange of a whole model with another economy. Grouped registries are searched
 * by government name, then by entity name. findEntity tries a government, then a producer, then a
 * consumer, through linkTarget. Clearing and swapping both take fresh change numbers, so drawings
 * kept from before are not reused.
 */
#include "TalvorEconomy.h"

#include <atomic>
#include <utility>

namespace {

// The return type is a pointer to the inner map's value type, so one template serves both
// constness cases: a const registry yields a const TalvorEntity*.
template <typename Registry>
auto findIn(Registry& registry, const std::string& govName, const std::string& name) -> decltype(&registry.begin()->second.begin()->second)
{
    auto group = registry.find(govName);
    // An unknown government gives null and inserts nothing, which indexing with operator[] would
    // not.
    if (group == registry.end()) return nullptr;
    auto it = group->second.find(name);
    return it == group->second.end() ? nullptr : &it->second;
}

}  // namespace

TalvorEntity* TalvorEconomy::findGovernment(const std::string& name)
{
    auto it = governments.find(name);
    return it == governments.end() ? nullptr : &it->second;
}

TalvorEntity* TalvorEconomy::findProducer(const std::string& govName, const std::string& name)
{
    return findIn(producers, govName, name);
}

const TalvorEntity* TalvorEconomy::findProducer(const std::string& govName, const std::string& name) const
{
    return findIn(producers, govName, name);
}

TalvorEntity* TalvorEconomy::findConsumer(const std::string& govName, const std::string& name)
{
    return findIn(consumers, govName, name);
}

TalvorEntity* TalvorEconomy::findEntity(const std::string& govName, const std::string& name)
{
    return linkTarget([&] { return findGovernment(name); }, [&] { return findProducer(govName, name); },
                      [&] { return findConsumer(govName, name); });
}

void TalvorEconomy::clearRegistries()
{
    governments.clear();
    consumers.clear();
    producers.clear();
    modelChanged();
    // The kept run is dropped as well, so the next run is built afresh for whatever gets loaded
    // next.
    spareRun_.reset();
}

uint64_t TalvorEconomy::nextChange()
{
    // One counter serves every economy, and the increment is atomic, so no two economies receive
    // the same number. The first number handed out is 1.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

void TalvorEconomy::swapModel(TalvorEconomy& other)
{
    // The changes_ numbers themselves are not swapped; each side instead takes a fresh one, and
    // the progress callback stays with its owner.
    noteChange();
    other.noteChange();
    using std::swap;
    swap(Timescale, other.Timescale);
    swap(DataYears, other.DataYears);
    swap(MaxCash, other.MaxCash);
    swap(MaxTotalCash, other.MaxTotalCash);
    swap(TimeAxis, other.TimeAxis);
    swap(Profit, other.Profit);
    // map::swap exchanges whole trees without moving nodes.
    governments.swap(other.governments);
    consumers.swap(other.consumers);
    producers.swap(other.producers);
    swap(PeriodCount, other.PeriodCount);
    swap(LoadedMaxCash, other.LoadedMaxCash);
    swap(hasLoadedState_, other.hasLoadedState_);
    swap(compiled_, other.compiled_);
    // The run kept goes with the results it made: Open runs the new model in an economy
    // of its own, and the first Calculate after it then starts on that run's memory.
    swap(spareRun_, other.spareRun_);
}
