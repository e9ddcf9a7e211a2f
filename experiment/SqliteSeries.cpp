/*
 * Reads one entity's series back over runs from a results database opened read-only, giving one
 * RunSeries per run. A single query matches the entity by government, name and kind, joins its
 * values for the series up to lastRun, and joins each value's period to that period's year. Rows
 * come ordered by run then period, so the rows of one run arrive together and are appended to the
 * last entry. The connection and statement sit in unique_ptrs with the deleters below, so every
 * throw releases them.
 */
#include "SqliteSeries.h"

#include "ExperimentResults.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// SQLite keeps a not-a-number as NULL.
double number(sqlite3_stmt* statement, int column)
{
    return sqlite3_column_type(statement, column) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                                 : sqlite3_column_double(statement, column);
}

}  // namespace

std::vector<RunSeries> readSeriesOverRuns(const std::string& database, const ModelEntity& entity,
                                          const std::string& series, std::uint64_t lastRun)
{
    sqlite3* opened = nullptr;
    const int code = sqlite3_open_v2(database.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    // Owned before the code is checked, because sqlite3_open_v2 usually returns a handle even when
    // opening fails and that handle still has to be closed; it also lets failure report
    // sqlite3_errmsg rather than only the code.
    std::unique_ptr<sqlite3, CloseDatabase> db(opened);
    auto failure = [&](const char* action) {
        return std::runtime_error("cannot " + std::string(action) + " the results " + database + ": " +
                                  (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(code)));
    };
    if (code != SQLITE_OK) throw failure("open");
    // The entity as the writer named it, then its values by the series index.
    const char* sql =
        "SELECT v.run, p.year, v.value FROM entities e "
        "JOIN series_values v ON v.series = ?1 AND v.entity = e.id AND v.run <= ?5 "
        "JOIN periods p ON p.run = v.run AND p.period = v.period "
        "WHERE e.government = ?2 AND e.name = ?3 AND e.kind = ?4 ORDER BY v.run, v.period";
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &prepared, nullptr) != SQLITE_OK) throw failure("read");
    std::unique_ptr<sqlite3_stmt, Finalize> statement(prepared);
    sqlite3_bind_text(prepared, 1, series.c_str(), -1, SQLITE_TRANSIENT);
    // SQLITE_TRANSIENT makes SQLite copy the text, so the strings need not outlive the call; the
    // type name below is bound without a copy and must stay valid until the statement is
    // finalized.
    sqlite3_bind_text(prepared, 2, governmentOf(entity).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(prepared, 3, entity.name.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(prepared, 4, entityTypeName(entity.kind), -1, SQLITE_STATIC);
    // Capped so the cast to SQLite's signed integer cannot turn a huge lastRun such as UINT64_MAX
    // into a negative bound that matches no run.
    sqlite3_bind_int64(prepared, 5, static_cast<sqlite3_int64>(std::min<std::uint64_t>(lastRun, INT64_MAX)));
    std::vector<RunSeries> runs;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
        const auto run = static_cast<std::uint64_t>(sqlite3_column_int64(prepared, 0));
        // Rows for runs 1, 1, 2 give two entries, the first with two values and the second with
        // one.
        if (runs.empty() || runs.back().run != run) runs.push_back({run, {}, {}});
        runs.back().years.push_back(number(prepared, 1));
        runs.back().values.push_back(number(prepared, 2));
    }
    if (step != SQLITE_DONE) throw failure("read");
    return runs;
}
