#include "CsvExport.h"

#include "NumberFormat.h"

#include <vector>

namespace {

void appendCell(std::string& out, const std::vector<double>& values, std::size_t i)
{
    if (i < values.size()) {
        appendGeneral6(out, values[i]);
    }
    out += ',';
}

void appendHeader(std::string& out, const TalvorEntity& entity)
{
    out += entity.Name;
    out += ',';
    for (const auto& [key, series] : entity.Data.Series) {
        out += series.Name;
        out += ',';
    }
    out += ',';
    for (const TalvorEntityLink& link : entity.Links) {
        out += link.Name;
        out += ',';
    }
    out += ',';
}

void appendPeriod(std::string& out, const TalvorEntity& entity, bool government, std::size_t i)
{
    if (government) {
        out += std::to_string(i);
        out += ' ';
    }
    out += ',';
    for (const auto& [key, series] : entity.Data.Series) {
        appendCell(out, series.Values, i);
    }
    out += ',';
    for (const TalvorEntityLink& link : entity.Links) {
        appendCell(out, link.Flow.Values, i);
    }
    out += ',';
}

struct Block {
    const TalvorEntity* entity;
    bool government;
};

std::vector<Block> exportOrder(const TalvorEconomy& economy)
{
    std::vector<Block> blocks;
    for (const auto& [name, government] : economy.governments) {
        blocks.push_back({&government, true});
    }
    for (const auto* group : {&economy.producers, &economy.consumers}) {
        for (const auto& [govName, entities] : *group) {
            for (const auto& [name, entity] : entities) {
                blocks.push_back({&entity, false});
            }
        }
    }
    return blocks;
}

}  // namespace

std::string buildCsv(const TalvorEconomy& economy)
{
    std::vector<Block> blocks = exportOrder(economy);
    std::string out;
    for (const Block& block : blocks) {
        appendHeader(out, *block.entity);
    }
    out += '\n';
    std::size_t periods = economy.PeriodCount > 0 ? static_cast<std::size_t>(economy.PeriodCount) : 0;
    for (std::size_t i = 0; i < periods; ++i) {
        for (const Block& block : blocks) {
            appendPeriod(out, *block.entity, block.government, i);
        }
        out += '\n';
    }
    return out;
}
