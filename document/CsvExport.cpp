#include "CsvExport.h"

#include "Aside.h"
#include "NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <system_error>
#include <thread>
#include <memory>
#include <vector>

namespace {

// Widest cell a double gives, and its comma.
constexpr std::size_t MaxValueCell = MaxGeneral6Chars + 1;
// Widest period number, its blank and its comma.
constexpr std::size_t MaxPeriodCell = 24;
// Period lines made together: each column gives a run of adjacent values to them, so a
// series is read a cache line at a time rather than one line per cell, while only these
// lines are held and not the whole text.
constexpr std::size_t LinesPerPass = 8;

// A line that grows in large steps and is written to through a plain pointer, so a cell
// costs its formatting and little else. Its room is kept from one pass to the next, and
// is not cleared first: pages never written to are never touched.
class LineText {
public:
    char* room(std::size_t n)
    {
        if (capacity_ - used_ < n) grow(used_ + n);
        return text_.get() + used_;
    }
    void advance(char* end) { used_ = static_cast<std::size_t>(end - text_.get()); }
    // Room for n bytes in all, taken now: the pages a line never reaches are never touched.
    void reserve(std::size_t n)
    {
        if (capacity_ < n) grow(n);
    }
    void append(std::string_view s)
    {
        char* p = room(s.size());
        advance(std::copy(s.begin(), s.end(), p));
    }
    std::string_view view() const { return {text_.get(), used_}; }
    void clear() { used_ = 0; }

private:
    void grow(std::size_t needed)
    {
        const std::size_t capacity = std::max({capacity_ * 2, needed, std::size_t{4096}});
        std::unique_ptr<char[]> text(new char[capacity]);
        std::copy(text_.get(), text_.get() + used_, text.get());
        text_ = std::move(text);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> text_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// The cells of every period line after its first, entity by entity: each entity's first
// cell, then its series, an empty cell, its links' flows and an empty cell. Held as one
// flat list so that a pass over the lines reads it in order, with no look-up per cell.
struct Column {
    // InVector: period k at values[k]. InRows: period k in the run's rows, at values[offset
    // of row k], then at after[k] from inRows on. Periods from `held` on are empty cells.
    enum Kind : unsigned char { InVector, InRows, Empty, PeriodNumber, EntityStart };
    Kind kind = Empty;
    uint32_t inRows = 0;
    std::size_t held = 0;
    const double* values = nullptr;
    const double* after = nullptr;
};

}  // namespace

// The export's header line and columns, whichever holds the values: one place for the
// blocks' layout. Each entity gives its name, then its series, then its flows.
class CsvLayout {
public:
    // `results`: the series and flows of all the entities to come.
    CsvLayout(std::size_t periods, std::size_t entities, std::size_t results) : periods_(periods)
    {
        columns_.reserve(3 * entities + results);
    }

    void entity(std::string_view name, bool government, const std::vector<ValuesInPlace>& series,
                const std::vector<ValuesInPlace>& flows)
    {
        header_.append(name);
        header_.append(",");
        columns_.push_back({government ? Column::PeriodNumber : Column::EntityStart});
        for (const auto* group : {&series, &flows}) {
            for (const ValuesInPlace& values : *group) add(values);
            header_.append(",");
            columns_.push_back({Column::Empty});
        }
    }
    // After the last entity: the header line ends.
    void finish() { header_.append("\n"); }

    std::size_t periods() const { return periods_; }
    const std::vector<Column>& columns() const { return columns_; }
    // Any column of a run's rows: where each period's row lies is the same for them all.
    const ValuesInPlace& rows() const { return rows_; }
    std::string_view header() const { return header_.view(); }
    // What a run gives past its rows, as the export reads it.
    std::deque<std::vector<double>>& spill() { return spill_; }
    // A run whose periods go on as its rows are read: lines wait for their rows to be
    // final, and the run may write over rows whose lines are made.
    ModelRun* asItGoes = nullptr;
    CsvDigits digits = CsvDigits::Six;
    bool large() const
    {
        constexpr std::size_t largeCells = std::size_t{1} << 25;
        return periods_ > 0 && columns().size() >= largeCells / periods_;
    }

private:
    void add(const ValuesInPlace& values)
    {
        header_.append(values.label);
        header_.append(",");
        const bool inRows = values.inRows > 0;
        if (!inRows || (values.stride == 1 && values.mask == SIZE_MAX && values.inRows == values.length)) {
            columns_.push_back({Column::InVector, 0, values.length, inRows ? values.first : values.after});
            return;
        }
        rows_ = values;
        columns_.push_back({Column::InRows, static_cast<uint32_t>(values.inRows), values.length, values.first, values.after});
    }

    std::size_t periods_;
    LineText header_;
    std::vector<Column> columns_;
    ValuesInPlace rows_;
    std::deque<std::vector<double>> spill_;
};

namespace {

// Export order: governments, then producers, then consumers, each in registry order.
template <typename F>
void forEachInExportOrder(const TalvorEconomy& economy, F f)
{
    for (const auto& [name, government] : economy.governments) f(government, true);
    for (const auto* group : {&economy.producers, &economy.consumers}) {
        for (const auto& [govName, entities] : *group) {
            for (const auto& [name, entity] : entities) f(entity, false);
        }
    }
}

std::size_t periodsOf(int32_t count)
{
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void layOut(CsvLayout& layout, const TalvorEconomy& economy)
{
    std::vector<ValuesInPlace> series, flows;
    auto inVector = [](std::string_view heading, const std::vector<double>& values) {
        return ValuesInPlace{heading, values.data(), 1, SIZE_MAX, values.size(), nullptr, values.size()};
    };
    forEachInExportOrder(economy, [&](const TalvorEntity& entity, bool government) {
        series.clear();
        flows.clear();
        for (const auto& [key, s] : entity.Data.Series) series.push_back(inVector(s.Name, s.Values));
        for (const TalvorEntityLink& link : entity.Links) flows.push_back(inVector(link.Name, link.Flow.Values));
        layout.entity(entity.Name, government, series, flows);
    });
}

void layOut(CsvLayout& layout, const ModelRun& run)
{
    EntityInPlace entity;
    for (std::size_t e = 0; e < run.entityCount(); ++e) {
        run.entityInPlace(e, entity, layout.spill());
        layout.entity(entity.name, entity.kind == EntityKind::Government, entity.series, entity.flows);
    }
}

// Columns ahead of the one being written whose values are asked for early, so that the
// memory's latency overlaps the formatting instead of adding to it.
constexpr std::size_t PrefetchDistance = 16;

// A repeated cell's text is copied this many bytes at once when it is no longer.
constexpr std::size_t CopiedAtOnce = 16;
static_assert(CopiedAtOnce <= MaxGeneral6Chars);

// One column's value cells in the lines from `first` on. Many a series holds the same
// value period after period (a rate, a head count, a settled balance): a value the same,
// bit for bit, as the one above it takes that cell's text again rather than being made anew.
template <class ValueOf>
void writeValueCells(std::vector<LineText>& lines, std::size_t first, std::size_t count, std::size_t held,
                     CsvDigits digits, ValueOf valueOf)
{
    const std::size_t filled = held > first ? std::min(count, held - first) : 0;
    // Zero, the commonest value, is made as fast as copied, and never counts as the last.
    uint64_t lastBits = 0;
    const char* lastText = nullptr;  // in an earlier line, which no room() of this column moves
    std::size_t lastLength = 0;
    std::size_t k = 0;
    for (; k < filled; ++k) {
        char* p = lines[k].room(MaxValueCell);
        const double value = valueOf(k);
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        if (bits == lastBits && bits != 0) {
            // Both ends have room for a whole cell: one fixed copy covers a usual number.
            if (lastLength <= CopiedAtOnce)
                std::memcpy(p, lastText, CopiedAtOnce);
            else
                std::memcpy(p, lastText, lastLength);
            p += lastLength;
        } else {
            char* start = p;
            p = writeCsvNumber(p, value, digits);
            lastText = start;
            lastLength = static_cast<std::size_t>(p - start);
            lastBits = bits;
        }
        *p++ = ',';
        lines[k].advance(p);
    }
    for (; k < count; ++k) lines[k].append(",");
}

// Writes every column's cells into the period lines from `first` on, one line per period.
void writeColumns(std::vector<LineText>& lines, std::size_t first, std::size_t count,
                  const std::vector<Column>& columns, const ValuesInPlace& rows, CsvDigits digits)
{
    std::size_t rowOffset[LinesPerPass];
    for (std::size_t k = 0; k < count; ++k) rowOffset[k] = rows.offsetOf(first + k);
    auto valueAt = [&](const Column& column, std::size_t k) -> const double* {
        if (column.kind == Column::InVector) return column.values + first + k;
        return first + k < column.inRows ? column.values + rowOffset[k] : column.after + first + k;
    };
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c + PrefetchDistance < columns.size()) {
            // A vector's values for the pass share a line or two; a run's lie a row apart.
            const Column& ahead = columns[c + PrefetchDistance];
            if (ahead.kind == Column::InRows)
                for (std::size_t k = 0; k < count && first + k < ahead.held; ++k) __builtin_prefetch(valueAt(ahead, k));
            else if (ahead.held > first)
                __builtin_prefetch(valueAt(ahead, 0));
        }
        const Column& column = columns[c];
        switch (column.kind) {
        case Column::PeriodNumber:
            for (std::size_t k = 0; k < count; ++k) {
                char* p = lines[k].room(MaxPeriodCell);
                p = std::to_chars(p, p + MaxPeriodCell, first + k).ptr;
                *p++ = ' ';
                *p++ = ',';
                lines[k].advance(p);
            }
            break;
        case Column::EntityStart:
        case Column::Empty:
            for (std::size_t k = 0; k < count; ++k) lines[k].append(",");
            break;
        case Column::InVector:
            writeValueCells(lines, first, count, column.held, digits,
                            [&](std::size_t k) { return column.values[first + k]; });
            break;
        case Column::InRows:
            writeValueCells(lines, first, count, column.held, digits, [&](std::size_t k) { return *valueAt(column, k); });
            break;
        }
    }
}

// Lines made in one pass: those of this thread and those of the other.
struct LineSet {
    std::vector<LineText> first, later;
    std::size_t firstCount = 0, laterCount = 0;
};

bool writeLayout(const CsvLayout& layout, const std::function<bool(std::string_view)>& write, bool writeAside)
{
    const std::vector<Column>& columns = layout.columns();
    // A wide model's lines are made by two threads at once, each the lines of its own
    // periods, where there are processors for both beside the periods of a run read as it
    // goes, or once its periods are done; written aside, a third thread writes the lines
    // made before meanwhile, and two sets of lines take turns. The lines are written in
    // period order either way.
    const unsigned processors = std::thread::hardware_concurrency();
    const bool twoThreads = columns.size() >= 4096 && processors >= 2;
    auto secondThreadNow = [&] {
        return twoThreads && (layout.asItGoes == nullptr || processors >= 3 || layout.asItGoes->periodsAsideDone());
    };
    LineSet sets[2];
    for (LineSet& set : sets) {
        set.first.resize(LinesPerPass);
        set.later.resize(twoThreads ? LinesPerPass : 0);
        // A line no longer than the header, as lines of numbers usually are, then never
        // grows: growing copies it and leaves the pages it held behind.
        for (auto* lines : {&set.first, &set.later})
            for (LineText& line : *lines) line.reserve(layout.header().size());
    }
    if (!write(layout.header())) return false;
    auto writeLines = [&](std::vector<LineText>& made, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            made[k].append("\n");
            if (!write(made[k].view())) return false;
            made[k].clear();
        }
        return true;
    };
    auto writeSet = [&](LineSet& set) { return writeLines(set.first, set.firstCount) && writeLines(set.later, set.laterCount); };
    const std::size_t periods = layout.periods();
    std::future<bool> writing;  // of the other set
    std::size_t turn = 0;
    // Written in turn, one set of lines does: its lines stay in the cache from pass to pass.
    for (std::size_t first = 0; first < periods; turn = writeAside ? turn ^ 1 : 0) {
        LineSet& set = sets[turn];
        set.firstCount = std::min(LinesPerPass, periods - first);
        const std::size_t next = first + set.firstCount;
        set.laterCount = secondThreadNow() ? std::min(LinesPerPass, periods - next) : 0;
        const std::size_t end = next + set.laterCount;
        if (layout.asItGoes) layout.asItGoes->awaitRows(end);
        std::future<void> other;
        if (set.laterCount > 0)
            other = aside([&] { writeColumns(set.later, next, set.laterCount, columns, layout.rows(), layout.digits); });
        writeColumns(set.first, first, set.firstCount, columns, layout.rows(), layout.digits);
        if (other.valid()) other.get();
        if (layout.asItGoes) layout.asItGoes->doneWithRows(end);
        if (writing.valid() && !writing.get()) return false;
        if (writeAside)
            writing = aside([&writeSet, made = &set] { return writeSet(*made); });
        else if (!writeSet(set))
            return false;
        first = end;
    }
    return !writing.valid() || writing.get();
}

}  // namespace

CsvText::CsvText(const TalvorEconomy& economy, CsvDigits digits)
{
    std::size_t entities = 0, results = 0;
    forEachInExportOrder(economy, [&](const TalvorEntity& entity, bool) {
        ++entities;
        results += entity.Data.Series.size() + entity.Links.size();
    });
    layout_ = std::make_unique<CsvLayout>(periodsOf(economy.PeriodCount), entities, results);
    layOut(*layout_, economy);
    layout_->finish();
    layout_->digits = digits;
}

CsvText::CsvText(ModelRun& run, CsvDigits digits)
    : layout_(std::make_unique<CsvLayout>(periodsOf(run.periodCount()), run.entityCount(), run.resultCount()))
{
    layOut(*layout_, run);
    layout_->finish();
    layout_->digits = digits;
    if (run.results() == ModelRun::Results::ReadAsItGoes) layout_->asItGoes = &run;
}

CsvText::~CsvText() = default;

bool CsvText::large() const
{
    return layout_->large();
}

bool CsvText::write(const std::function<bool(std::string_view)>& write, bool writeAside)
{
    return writeLayout(*layout_, write, writeAside);
}

bool writeCsv(const TalvorEconomy& economy, const std::function<bool(std::string_view)>& write, bool writeAside)
{
    return CsvText(economy).write(write, writeAside);
}

std::string buildCsv(const TalvorEconomy& economy)
{
    std::string text;
    writeCsv(economy, [&](std::string_view piece) {
        text.append(piece);
        return true;
    });
    return text;
}

void appendCsvField(std::string& out, std::string_view text, char separator)
{
    const char special[] = {separator, '"', '\n', '\r'};
    if (text.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}
