#pragma once

// One run of a compiled model: a value that owns all its state, so runs of one model can
// go at once on different threads. It reads the compiled model and never the document;
// only the document's own run puts its results into the document's series (writeInto).

#include "CompiledModel.h"
#include "EntityKind.h"
#include "RunOverrides.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TalvorEconomy;
struct RunState;
struct ResultCopies;
class RowsReadyAheadCopiedBehind;

// Called after each period with (period, periodCount). Returning false stops the run:
// run() then throws RunCancelled. An exception it throws leaves run() as it came.
using RunProgress = std::function<bool(int32_t period, int32_t periodCount)>;

struct RunCancelled : std::runtime_error {
    explicit RunCancelled(int32_t period);
    int32_t period;  // the last period that ran
};

// Overrides that checkOverrides refuses; what() is its message.
struct RunOverridesRefused : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// One series of one entity's results: its name in the entity's series (or the link's
// name for a flow), the text the CSV export heads it with, and its values, one per period
// it holds (period 0 first).
struct SeriesResult {
    std::string_view name;
    std::string_view label;
    std::vector<double> values;
};

// One entity's results, in the CSV export's order of entities (governments, producers,
// consumers, each in registry order) and of series (name order, then the link flows).
struct EntityResults {
    EntityKind kind = EntityKind::Producer;
    std::string_view government;  // GovName; empty for a government
    std::string_view name;
    std::vector<SeriesResult> series;
    std::vector<SeriesResult> flows;
};

// A series' or flow's values where a run holds them: value k at first[(k & mask) * stride]
// for k < inRows, then at after[k] for k < length. A run's rows hold period k of a column
// a row's width after period k-1, in a ring of rows (mask) for a run that holds only its
// last ones; `after` holds what a series is given past the run's last period.
struct ValuesInPlace {
    std::string_view label;
    const double* first = nullptr;
    std::size_t stride = 1;
    std::size_t mask = SIZE_MAX;
    std::size_t inRows = 0;
    const double* after = nullptr;
    std::size_t length = 0;

    // Where period k lies from `first`, for k < inRows.
    std::size_t offsetOf(std::size_t k) const { return (k & mask) * stride; }
    double operator[](std::size_t k) const { return k < inRows ? first[offsetOf(k)] : after[k]; }
};

// entity()'s series and flows without copies of their values.
struct EntityInPlace {
    EntityKind kind = EntityKind::Producer;
    std::string_view name;
    std::vector<ValuesInPlace> series;
    std::vector<ValuesInPlace> flows;
};

class ModelRun {
public:
    // What becomes of the values the periods work out. KeptInRows: the run keeps them all
    // for reading (entity(), series()). IntoDocument: only writeInto reads them; a large
    // model's run copies its series out on another thread as it goes, holding only its
    // last rows, and cannot be read otherwise. ReadAsItGoes: the caller reads the rows in
    // place (entityInPlace) as they become final, while the periods go on on a thread of
    // their own (runAside); a run longer than RowsHeldWhileRead holds only its last rows.
    enum class Results { KeptInRows, IntoDocument, ReadAsItGoes };
    static constexpr std::size_t RowsHeldWhileRead = 32;

    // Throws RunOverridesRefused with checkOverrides' message for overrides it cannot take.
    explicit ModelRun(std::shared_ptr<const CompiledModel> model, RunOverrides overrides = {},
                      Results results = Results::KeptInRows);
    ~ModelRun();
    ModelRun(ModelRun&&) noexcept;
    ModelRun& operator=(ModelRun&&) noexcept;

    // Starts over as a new run of the same model with these overrides would, on this run's
    // memory: a thread making many runs spares the system fresh pages for each. Throws as
    // the constructor does, the run then left as it was.
    void restart(RunOverrides overrides);
    // The same for a run of another compiled model, such as the model after an edit.
    void restart(std::shared_ptr<const CompiledModel> model, RunOverrides overrides = {});
    // The bytes of the rows and results this run holds, which a restart can take over.
    std::size_t memoryBytes() const;

    Results results() const { return results_; }

    // Runs periods 1 to N-1 and the scaling; a run runs once. A ReadAsItGoes run refuses
    // (std::logic_error): it runs aside.
    void run(const RunProgress& progress = {});

    // A ReadAsItGoes run's periods, on a thread of their own; no scaling, since the rows
    // it reads are gone by the end. The reader says which rows it is done with: a period
    // waits for the row it would write over. Until endAside, the run is read only through
    // these, entityInPlace and its views, and what no period changes (results,
    // periodCount, entityCount).
    void runAside();
    // Returns once rows 0 to rows-1 are final (no period left writes them); throws what
    // the run threw.
    void awaitRows(std::size_t rows);
    // The reader is done with rows 0 to rows-1: the run may write over them.
    void doneWithRows(std::size_t rows);
    // Waits for the last period; throws what the run threw. Destroying the run instead
    // stops its periods where they are.
    void endAside();
    // Without waiting: whether every period has run (or the run failed, which awaitRows
    // then throws), so that the reader may take the processor the periods had.
    bool periodsAsideDone() const;
    // One period more (the next one); false when every period has run. run() is these
    // and the scaling. A large IntoDocument run refuses (std::logic_error): it runs whole.
    bool runNextPeriod();
    void finish();  // the scaling, after the last period
    bool finished() const;

    int32_t periodCount() const;
    int32_t periodsRun() const;  // the last period that ran, 0 before any
    const std::vector<double>& timeAxis() const;
    double maxTotalCash() const;  // after finish(): the largest total cash
    double drawingScale() const;  // after finish(): a hundredth of it, the document's MaxCash

    std::size_t entityCount() const;
    // The series and flows of every entity that entity() gives, counted without reading them.
    std::size_t resultCount() const;
    EntityResults entity(std::size_t index) const;  // index in export order
    // What entity() gives a run without overrides, without the values (each left empty):
    // which series and flows the entity has, known before any run.
    static EntityResults entityNames(const CompiledModel& model, std::size_t index);
    // What entity() gives, each series and flow read where this run holds it: in its rows,
    // read once they are final, or in the compiled model for a series no rule touches.
    // What a series is given past the run, and zeros it is padded with, are copied into
    // `spill`, which must outlive `out`; `out`'s vectors are reused. Not for an
    // IntoDocument run; the views stay valid until the run changes.
    void entityInPlace(std::size_t index, EntityInPlace& out, std::deque<std::vector<double>>& spill) const;
    // An entity's index in export order, if the model has it.
    std::optional<std::size_t> findEntity(const EntityName& name) const;
    // One series' values (a link flow when no series has the name); empty when neither.
    std::vector<double> series(std::size_t entity, std::string_view name) const;
    // The Balance the entity started with, the run's overrides included.
    double startingBalance(std::size_t entity) const;

    // The document's own run: puts every series and flow, the link amounts of the last
    // period, the time axis, the period count, the scale (MaxCash, MaxTotalCash) and the
    // products' prices into `economy`, which must be the one the model was compiled from,
    // unchanged since. A finished run also puts in the scaled values of the visible series,
    // the ones drawn, and empties the others'. The series' earlier values come to this run,
    // which fills them again in its next run (memoryBytes counts them).
    void writeInto(TalvorEconomy& economy);

private:
    class Aside;

    bool copiedAsItGoes(const CompiledTables& t) const;
    std::size_t rowsHeld(const CompiledTables& t) const;

    Results results_ = Results::KeptInRows;
    std::shared_ptr<const CompiledModel> model_;
    std::unique_ptr<RunState> state_;
    std::unique_ptr<ResultCopies> copies_;
    std::unique_ptr<Aside> aside_;  // last: stopped before the state it runs on goes
};
