#include "CsvExport.h"

#include "NumberFormat.h"

#include <algorithm>
#include <charconv>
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

void appendHeader(LineText& out, const TalvorEntity& entity)
{
    out.append(entity.Name);
    out.append(",");
    for (const auto& [key, series] : entity.Data.Series) {
        out.append(series.Name);
        out.append(",");
    }
    out.append(",");
    for (const TalvorEntityLink& link : entity.Links) {
        out.append(link.Name);
        out.append(",");
    }
    out.append(",");
}

// The cells of every period line after its first, entity by entity: each entity's first
// cell, then its series, an empty cell, its links' flows and an empty cell. Held as one
// flat list so that a pass over the lines reads it in order, with no look-up per cell.
struct Column {
    enum Kind : unsigned char { Values, Empty, PeriodNumber, EntityStart };
    Kind kind = Empty;
    const double* values = nullptr;
    std::size_t held = 0;  // values of the series or flow; periods past them are empty cells
};

void addColumns(std::vector<Column>& columns, const TalvorEntity& entity, bool government)
{
    columns.push_back({government ? Column::PeriodNumber : Column::EntityStart});
    for (const auto& [key, series] : entity.Data.Series) {
        columns.push_back({Column::Values, series.Values.data(), series.Values.size()});
    }
    columns.push_back({Column::Empty});
    for (const TalvorEntityLink& link : entity.Links) {
        columns.push_back({Column::Values, link.Flow.Values.data(), link.Flow.Values.size()});
    }
    columns.push_back({Column::Empty});
}

// Export order: governments, then producers, then consumers, each in registry order.
std::vector<const TalvorEntity*> exportOrder(const TalvorEconomy& economy, std::size_t& governments)
{
    std::vector<const TalvorEntity*> order;
    for (const auto& [name, government] : economy.governments) order.push_back(&government);
    governments = order.size();
    for (const auto* group : {&economy.producers, &economy.consumers}) {
        for (const auto& [govName, entities] : *group) {
            for (const auto& [name, entity] : entities) order.push_back(&entity);
        }
    }
    return order;
}

// Columns ahead of the one being written whose values are asked for early, so that the
// memory's latency overlaps the formatting instead of adding to it.
constexpr std::size_t PrefetchDistance = 16;

// Writes every column's cells into the period lines from `first` on, one line per period.
void writeColumns(std::vector<LineText>& lines, std::size_t first, std::size_t count,
                  const std::vector<Column>& columns)
{
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c + PrefetchDistance < columns.size()) {
            const Column& ahead = columns[c + PrefetchDistance];
            if (ahead.held > first) __builtin_prefetch(ahead.values + first);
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
        case Column::Values:
            for (std::size_t k = 0; k < count; ++k) {
                char* p = lines[k].room(MaxValueCell);
                if (first + k < column.held) p = writeGeneral6(p, column.values[first + k]);
                *p++ = ',';
                lines[k].advance(p);
            }
            break;
        }
    }
}

// Lines made in one pass: those of this thread and those of the other.
struct LineSet {
    std::vector<LineText> first, later;
    std::size_t firstCount = 0, laterCount = 0;
};

// Runs `work` on a thread of its own, or, where none is to be had, when its result is asked.
template <class Work>
auto aside(Work work)
{
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
    }
}

}  // namespace

bool writeCsv(const TalvorEconomy& economy, const std::function<bool(std::string_view)>& write, bool writeAside)
{
    std::size_t governments = 0;
    const std::vector<const TalvorEntity*> order = exportOrder(economy, governments);
    std::vector<Column> columns;
    for (std::size_t k = 0; k < order.size(); ++k) addColumns(columns, *order[k], k < governments);


    // A wide model's lines are made by two threads at once, each the lines of its own
    // periods; written aside, a third thread writes the lines made before meanwhile, and
    // two sets of lines take turns. The lines are written in period order either way.
    const bool twoThreads = columns.size() >= 4096 && std::thread::hardware_concurrency() >= 2;
    LineSet sets[2];
    for (LineSet& set : sets) {
        set.first.resize(LinesPerPass);
        set.later.resize(twoThreads ? LinesPerPass : 0);
    }
    LineText& header = sets[0].first[0];
    for (const TalvorEntity* entity : order) appendHeader(header, *entity);
    header.append("\n");
    if (!write(header.view())) return false;
    header.clear();
    auto writeLines = [&](std::vector<LineText>& made, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            made[k].append("\n");
            if (!write(made[k].view())) return false;
            made[k].clear();
        }
        return true;
    };
    auto writeSet = [&](LineSet& set) { return writeLines(set.first, set.firstCount) && writeLines(set.later, set.laterCount); };
    const std::size_t periods = economy.PeriodCount > 0 ? static_cast<std::size_t>(economy.PeriodCount) : 0;
    std::future<bool> writing;  // of the other set
    std::size_t turn = 0;
    // Written in turn, one set of lines does: its lines stay in the cache from pass to pass.
    for (std::size_t first = 0; first < periods; turn = writeAside ? turn ^ 1 : 0) {
        LineSet& set = sets[turn];
        set.firstCount = std::min(LinesPerPass, periods - first);
        const std::size_t next = first + set.firstCount;
        set.laterCount = twoThreads ? std::min(LinesPerPass, periods - next) : 0;
        std::future<void> other;
        if (set.laterCount > 0) other = aside([&] { writeColumns(set.later, next, set.laterCount, columns); });
        writeColumns(set.first, first, set.firstCount, columns);
        if (other.valid()) other.get();
        if (writing.valid() && !writing.get()) return false;
        if (writeAside)
            writing = aside([&writeSet, made = &set] { return writeSet(*made); });
        else if (!writeSet(set))
            return false;
        first = next + set.laterCount;
    }
    return !writing.valid() || writing.get();
}

bool csvIsLarge(const TalvorEconomy& economy)
{
    constexpr std::size_t largeCells = std::size_t{1} << 25;
    std::size_t governments = 0;
    std::size_t cellsPerLine = 0;
    for (const TalvorEntity* entity : exportOrder(economy, governments))
        cellsPerLine += 3 + entity->Data.Series.size() + entity->Links.size();
    const std::size_t periods = economy.PeriodCount > 0 ? static_cast<std::size_t>(economy.PeriodCount) : 0;
    return periods > 0 && cellsPerLine >= largeCells / periods;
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
