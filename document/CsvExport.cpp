#include "CsvExport.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

// Widest cell a double gives in "%g" form ("-2.22507e-308"), a comma and a margin.
constexpr std::size_t MaxValueCell = 32;
// Widest period number, its blank and its comma.
constexpr std::size_t MaxPeriodCell = 16;

// The text grows in large steps and is written to through a plain pointer, so a cell
// costs its formatting and little else.
class CsvText {
public:
    char* room(std::size_t n)
    {
        if (text_.size() - used_ < n) text_.resize(std::max(text_.size() * 2, used_ + n + 256));
        return text_.data() + used_;
    }
    void advance(char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }
    void append(std::string_view s)
    {
        char* p = room(s.size());
        advance(std::copy(s.begin(), s.end(), p));
    }
    std::string_view view() const { return {text_.data(), used_}; }
    std::string take()
    {
        text_.resize(used_);
        return std::move(text_);
    }

private:
    std::string text_;
    std::size_t used_ = 0;
};

void appendHeader(CsvText& out, const TalvorEntity& entity)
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

// One entity's block of a period line: its first cell, then its columns of values, with
// a null column standing for the empty cell between series and flows and after flows.
struct Block {
    bool government = false;
    std::vector<const std::vector<double>*> columns;
};

Block blockOf(const TalvorEntity& entity, bool government)
{
    Block block;
    block.government = government;
    for (const auto& [key, series] : entity.Data.Series) block.columns.push_back(&series.Values);
    block.columns.push_back(nullptr);
    for (const TalvorEntityLink& link : entity.Links) block.columns.push_back(&link.Flow.Values);
    block.columns.push_back(nullptr);
    return block;
}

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

// Writes one entity's block into every period line. Each column is read from its first
// period to its last, so a series' values are walked in memory order rather than one
// cache line per cell; a period that a series or flow does not hold gives an empty cell.
void writeBlock(std::vector<CsvText>& lines, const Block& block)
{
    const std::size_t periods = lines.size();
    if (block.government) {
        for (std::size_t i = 0; i < periods; ++i) {
            char* p = lines[i].room(MaxPeriodCell);
            p = std::to_chars(p, p + MaxPeriodCell, i).ptr;
            *p++ = ' ';
            *p++ = ',';
            lines[i].advance(p);
        }
    } else {
        for (CsvText& line : lines) line.append(",");
    }
    for (const std::vector<double>* values : block.columns) {
        const std::size_t held = values ? std::min(values->size(), periods) : 0;
        for (std::size_t i = 0; i < periods; ++i) {
            char* p = lines[i].room(MaxValueCell);
            if (i < held) p = std::to_chars(p, p + MaxValueCell, (*values)[i], std::chars_format::general, 6).ptr;
            *p++ = ',';
            lines[i].advance(p);
        }
    }
}

}  // namespace

std::string buildCsv(const TalvorEconomy& economy)
{
    std::size_t governments = 0;
    const std::vector<const TalvorEntity*> order = exportOrder(economy, governments);

    CsvText out;
    for (const TalvorEntity* entity : order) appendHeader(out, *entity);
    out.append("\n");
    const std::size_t periods = economy.PeriodCount > 0 ? static_cast<std::size_t>(economy.PeriodCount) : 0;
    std::vector<CsvText> lines(periods);
    for (std::size_t k = 0; k < order.size(); ++k) writeBlock(lines, blockOf(*order[k], k < governments));
    std::size_t total = 0;
    for (const CsvText& line : lines) total += line.view().size() + 1;
    out.room(total);
    for (CsvText& line : lines) {
        line.append("\n");
        out.append(line.view());
        line = CsvText();
    }
    return out.take();
}
