#pragma once

#include "ExperimentResults.h"

#include <memory>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// The experiment's description, written once into the database's experiment table.
struct ExperimentRecord {
    std::string name;
    std::string modelPath;
    std::string modelSha256;
    std::string experimentSha256;
    std::string programVersion;
    std::string commandLine;
    std::string startTime;
};

// A SQLite database of an experiment's results, built in a temporary file beside the
// target and put under the target's name only by commit():
//   experiment(name, model_path, model_sha256, experiment_sha256, program_version,
//              command_line, start_time)
//   runs(run, scenario, one column per swept or designed address)
//   entities(id, government, name, kind)
//   periods(run, period, year)
//   series_values(run, period, entity, series, value)
// indexed for one series over all runs and for one run's series. Runs are inserted in
// large transactions; the indexes are built once at the end.
class SqliteResults {
public:
    // Creates the tables; throws std::runtime_error naming the file on failure.
    SqliteResults(const std::string& path, const ExperimentRecord& record, const RunGrid& grid,
                  const ResultLayout& layout);
    ~SqliteResults();
    SqliteResults(const SqliteResults&) = delete;
    SqliteResults& operator=(const SqliteResults&) = delete;

    void addRun(std::uint64_t run, const std::string& scenario, const std::vector<double>& parameters,
                const RunResult& result);
    // Indexes, then the file under its name. Nothing on success, else one line.
    std::optional<std::string> commit();

    // Joins shard databases into `path` as one unsharded run writes it.
    static std::optional<std::string> merge(const std::string& path, const std::vector<std::string>& parts);

private:
    SqliteResults(const std::string& path);
    void execute(const std::string& sql);
    void check(int code, const char* action);
    sqlite3_stmt* prepare(const std::string& sql);
    void beginIfNeeded();

    std::string path_;
    std::string temporary_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insertValue_ = nullptr;
    sqlite3_stmt* insertRun_ = nullptr;
    sqlite3_stmt* insertPeriod_ = nullptr;
    const ResultLayout* layout_ = nullptr;
    std::vector<std::int64_t> entityIds_;  // per layout row, the entities table's id
    std::uint64_t pending_ = 0;            // rows in the open transaction
    bool inTransaction_ = false;
};

// SHA-256 of a file's bytes as 64 hexadecimal digits; empty when it cannot be read.
std::string fileSha256(const std::string& path);
