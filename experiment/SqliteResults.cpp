/*
 * Builds an experiment's results as a SQLite database in a temporary file beside the target, and
 * puts it under the target's name only when it is complete. The public constructor creates the
 * tables, writes the experiment row and the entities, and prepares three insert statements. addRun
 * inserts a run's parameters, periods and values inside transactions that are committed once a
 * million value rows are pending. commit ends the last transaction, builds the indexes, closes the
 * database and copies the file through the atomic writer. merge builds the same file from shard
 * databases by attaching each in turn, and fileSha256 gives a file's SHA-256 in hex.
 */
#include "SqliteResults.h"

#include "AtomicFileWriter.h"
#include "FileInput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nettle/sha2.h>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Rows per transaction: large enough that commits cost nothing next to the inserts.
constexpr std::uint64_t RowsPerTransaction = 1'000'000;

std::string quotedName(const std::string& name)
{
    // This makes the name a SQL identifier, doubling each inner quote: a"b becomes "a""b".
    std::string text = "\"";
    for (char c : name) {
        if (c == '"') text += '"';
        text += c;
    }
    return text + "\"";
}

// Only commit builds these, after all rows are in, so inserts never update indexes row by row.
// merge leaves out the parts' indexes and gets these from commit too.
const char* const Indexes = "CREATE INDEX series_values_by_series ON series_values(series, entity, run, period);"
                            "CREATE INDEX series_values_by_run ON series_values(run, entity, series, period);"
                            "CREATE INDEX periods_by_run ON periods(run, period);";

// A temporary file beside the target, so that it ends on the same file system.
std::string temporaryBeside(const std::string& path)
{
    std::string pattern = path + ".XXXXXX";
    // mkstemp replaces the six X's and creates the file empty, which reserves the name. SQLite
    // then opens the empty file as a new database.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error(path + ": cannot create: " + std::strerror(errno));
    ::close(fd);
    return pattern;
}

}  // namespace

SqliteResults::SqliteResults(const std::string& path) : path_(path), temporary_(temporaryBeside(path))
{
    // sqlite3_open can hand back a handle even when it fails, so the handle is closed and the
    // temporary file removed before throwing.
    if (sqlite3_open(temporary_.c_str(), &db_) != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        std::remove(temporary_.c_str());
        throw std::runtime_error(path + ": cannot create the database: " + reason);
    }
    // The file is a temporary one until commit: no journal, no waiting for the disk.
    execute("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;");
}

SqliteResults::SqliteResults(const std::string& path, const ExperimentRecord& record, const RunGrid& grid,
                             const ResultLayout& layout)
    : SqliteResults(path)
{
    layout_ = &layout;
    // runs gets one REAL column per grid parameter, named by its address, and placeholders grows
    // with it: two parameters give ?,?,?,?.
    std::string runs = "CREATE TABLE runs(run INTEGER PRIMARY KEY, scenario TEXT";
    std::string placeholders = "?,?";
    for (const StartValue& parameter : grid.parameters()) {
        runs += ", " + quotedName(formatAddress(parameter)) + " REAL";
        placeholders += ",?";
    }
    execute("CREATE TABLE experiment(name TEXT, model_path TEXT, model_sha256 TEXT, experiment_sha256 TEXT, "
            "program_version TEXT, command_line TEXT, start_time TEXT);"
            + runs
            + ");"
              "CREATE TABLE entities(id INTEGER PRIMARY KEY, government TEXT, name TEXT, kind TEXT);"
              "CREATE TABLE periods(run INTEGER, period INTEGER, year REAL);"
              "CREATE TABLE series_values(run INTEGER, period INTEGER, entity INTEGER, series TEXT, value REAL);");
    sqlite3_stmt* experiment = prepare("INSERT INTO experiment VALUES(?,?,?,?,?,?,?)");
    const std::string* fields[] = {&record.name,           &record.modelPath,      &record.modelSha256,
                                   &record.experimentSha256, &record.programVersion, &record.commandLine,
                                   &record.startTime};
    // SQLITE_TRANSIENT makes SQLite copy each string, so the record's fields need not outlive the
    // statement.
    for (int k = 0; k < 7; ++k) sqlite3_bind_text(experiment, k + 1, fields[k]->c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(experiment), "write");
    sqlite3_finalize(experiment);

    sqlite3_stmt* entity = prepare("INSERT INTO entities VALUES(?,?,?,?)");
    const std::vector<ModelEntity>& entities = layout.modelEntities();
    // ids maps a model entity's index to its id in the entities table. Entities left out of the
    // layout keep 0.
    std::vector<std::int64_t> ids(entities.size(), 0);
    std::int64_t next = 1;
    // Example: if the layout's entities are 0 and 2, they get ids 1 and 2, and the first sector
    // entity then gets 3.
    for (std::size_t e : layout.entities()) {
        ids[e] = next;
        sqlite3_bind_int64(entity, 1, next++);
        sqlite3_bind_text(entity, 2, governmentOf(entities[e]).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(entity, 3, entities[e].name.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(entity, 4, entityTypeName(entities[e].kind), -1, SQLITE_STATIC);
        check(sqlite3_step(entity), "write");
        sqlite3_reset(entity);
    }
    // A sector of an economy is an entity of its own, numbered after the model's.
    std::map<std::pair<std::size_t, FlowSector>, std::int64_t> sectorIds;
    // entityIds_ gets one id per layout row, in the layout's order, which addRun relies on when it
    // binds a row's entity.
    for (const OutputRow& row : layout.rows()) {
        if (!row.flow) {
            entityIds_.push_back(ids[row.entity]);
            continue;
        }
        // emplace leaves an existing pair as it is and returns it, so all rows of one economy and
        // sector share an id. next advances only for a new pair.
        auto [it, added] = sectorIds.emplace(std::pair{row.economy, row.sector}, next);
        if (added) {
            sqlite3_bind_int64(entity, 1, next++);
            sqlite3_bind_text(entity, 2, layout.flowShapes().at(row.economy).economy.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(entity, 3, std::string(flowSectorName(row.sector)).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(entity, 4, FlowSectorKind, -1, SQLITE_STATIC);
            check(sqlite3_step(entity), "write");
            sqlite3_reset(entity);
        }
        entityIds_.push_back(it->second);
    }
    sqlite3_finalize(entity);
    // These statements stay prepared until commit or the destructor finalizes them. The runs
    // statement has one placeholder per column of the runs table.
    insertRun_ = prepare("INSERT INTO runs VALUES(" + placeholders + ")");
    insertPeriod_ = prepare("INSERT INTO periods VALUES(?,?,?)");
    insertValue_ = prepare("INSERT INTO series_values VALUES(?,?,?,?,?)");
}

SqliteResults::~SqliteResults()
{
    // Finalizing or closing a null handle does nothing, so this also holds after commit has nulled
    // them. The temporary file is removed whether or not commit copied it.
    sqlite3_finalize(insertValue_);
    sqlite3_finalize(insertRun_);
    sqlite3_finalize(insertPeriod_);
    sqlite3_close(db_);
    if (!temporary_.empty()) std::remove(temporary_.c_str());
}

void SqliteResults::execute(const std::string& sql)
{
    char* message = nullptr;
    // sqlite3_exec runs every statement in sql in turn, which the multi-statement schema and
    // Indexes strings rely on.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string reason = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(path_ + ": cannot write the database: " + reason);
    }
}

void SqliteResults::check(int code, const char* action)
{
    // SQLITE_DONE and SQLITE_ROW end a successful step, so they pass alongside SQLITE_OK.
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        throw std::runtime_error(path_ + ": cannot " + action + " the database: " + sqlite3_errmsg(db_));
    }
}

sqlite3_stmt* SqliteResults::prepare(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), "write");
    return statement;
}

void SqliteResults::beginIfNeeded()
{
    // A transaction stays open across runs until addRun has counted enough rows or commit ends it.
    if (inTransaction_) return;
    execute("BEGIN");
    inTransaction_ = true;
}

void SqliteResults::addRun(std::uint64_t run, const std::string& scenario, const std::vector<double>& parameters,
                           const RunResult& result)
{
    beginIfNeeded();
    // run is the table's integer primary key, so a run added twice makes the step below fail and
    // throw.
    const auto runId = static_cast<sqlite3_int64>(run);
    sqlite3_bind_int64(insertRun_, 1, runId);
    sqlite3_bind_text(insertRun_, 2, scenario.c_str(), -1, SQLITE_TRANSIENT);
    // Parameters bind from the third placeholder on, after run and scenario, in the order the runs
    // table's columns were made.
    for (std::size_t k = 0; k < parameters.size(); ++k) sqlite3_bind_double(insertRun_, static_cast<int>(k) + 3, parameters[k]);
    check(sqlite3_step(insertRun_), "write");
    sqlite3_reset(insertRun_);
    const std::vector<OutputRow>& rows = layout_->rows();
    // Each period gets one periods row, then one value row for each layout row that reaches that
    // period. Example: 3 years with rows of lengths 3 and 1 insert 3 period rows and 4 value rows.
    for (std::size_t period = 0; period < result.years.size(); ++period) {
        sqlite3_bind_int64(insertPeriod_, 1, runId);
        sqlite3_bind_int64(insertPeriod_, 2, static_cast<sqlite3_int64>(period));
        sqlite3_bind_double(insertPeriod_, 3, result.years[period]);
        check(sqlite3_step(insertPeriod_), "write");
        sqlite3_reset(insertPeriod_);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (period >= result.rows[k].size()) continue;
            sqlite3_bind_int64(insertValue_, 1, runId);
            sqlite3_bind_int64(insertValue_, 2, static_cast<sqlite3_int64>(period));
            // result.rows is read by the layout's row index k, and its entity id comes from
            // entityIds_ at the same index.
            sqlite3_bind_int64(insertValue_, 3, entityIds_[k]);
            // SQLITE_STATIC does not copy the series name, which lives in the layout and stays in
            // place while the step runs.
            sqlite3_bind_text(insertValue_, 4, rows[k].series.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_double(insertValue_, 5, result.rows[k][period]);
            check(sqlite3_step(insertValue_), "write");
            sqlite3_reset(insertValue_);
            ++pending_;
        }
    }
    // The check runs once per run, so a transaction always ends on a run boundary and may pass a
    // million rows by one run's values.
    if (pending_ >= RowsPerTransaction) {
        execute("COMMIT");
        inTransaction_ = false;
        pending_ = 0;
    }
}

std::optional<std::string> SqliteResults::commit()
{
    try {
        // The last batch is committed first, so the indexes are built over all rows in one go.
        if (inTransaction_) execute("COMMIT");
        inTransaction_ = false;
        execute(Indexes);
        sqlite3_finalize(insertValue_);
        sqlite3_finalize(insertRun_);
        sqlite3_finalize(insertPeriod_);
        // Nulling the statements and the handle keeps the destructor from finalizing or closing
        // them a second time.
        insertValue_ = insertRun_ = insertPeriod_ = nullptr;
        // A failed close is reported here, before the file's bytes are read back.
        check(sqlite3_close(db_), "close");
        db_ = nullptr;
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    // The finished database goes to its name through the one atomic writer.
    InputFile file;
    if (auto failure = openRegularFile(temporary_, UINTMAX_MAX, file)) return failure;
    // The temporary file is copied in 1 MiB chunks. A failed write stops the copy, and
    // writer.commit gives the answer.
    AtomicFileWriter writer(path_, true);  // large, written once: past the cache
    std::vector<char> buffer(1 << 20);
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        if (!writer.write(std::string_view(buffer.data(), got))) break;
    }
    // A read error also stops the copy, and it is reported instead of the writer's result.
    if (std::ferror(file.get())) return temporary_ + ": cannot read: " + std::strerror(errno);
    return writer.commit();
}

std::optional<std::string> SqliteResults::merge(const std::string& path, const std::vector<std::string>& parts)
{
    try {
        // The private constructor makes a database with no tables and no layout; the first part
        // supplies the schema.
        SqliteResults merged(path);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            sqlite3* probe = nullptr;
            // Each part is first opened read-only on its own and must answer a query on
            // series_values, so a file that is not a results database is named before anything is
            // attached.
            const int opened = sqlite3_open_v2(parts[k].c_str(), &probe, SQLITE_OPEN_READONLY, nullptr);
            const bool readable =
                opened == SQLITE_OK
                && sqlite3_exec(probe, "SELECT count(*) FROM series_values", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(probe);
            if (!readable) return parts[k] + ": not an experiment's database";
            // The file name is bound rather than written into the SQL, so a path containing quotes
            // needs no escaping.
            sqlite3_stmt* attach = merged.prepare("ATTACH DATABASE ? AS part");
            sqlite3_bind_text(attach, 1, parts[k].c_str(), -1, SQLITE_TRANSIENT);
            merged.check(sqlite3_step(attach), "read");
            sqlite3_finalize(attach);
            if (k == 0) {
                // The tables as the first part made them, without its indexes.
                sqlite3_stmt* tables = merged.prepare(
                    "SELECT sql FROM part.sqlite_master WHERE type = 'table' ORDER BY rowid");
                std::string schema;
                while (sqlite3_step(tables) == SQLITE_ROW) {
                    schema += reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
                    schema += ";";
                }
                sqlite3_finalize(tables);
                merged.execute(schema);
                // experiment and entities come from the first part only, and later parts are
                // checked against them.
                merged.execute("INSERT INTO experiment SELECT * FROM part.experiment;"
                               "INSERT INTO entities SELECT * FROM part.entities;");
            } else {
                // Entities must match exactly both ways. Of the experiment row only name and the
                // two hashes are compared, so a differing program version, command line or start
                // time is accepted.
                sqlite3_stmt* differ = merged.prepare(
                    "SELECT (SELECT count(*) FROM (SELECT * FROM main.entities EXCEPT SELECT * FROM part.entities))"
                    " + (SELECT count(*) FROM (SELECT * FROM part.entities EXCEPT SELECT * FROM main.entities))"
                    " + (SELECT count(*) FROM (SELECT name, model_sha256, experiment_sha256 FROM main.experiment"
                    "    EXCEPT SELECT name, model_sha256, experiment_sha256 FROM part.experiment))");
                merged.check(sqlite3_step(differ), "read");
                const bool same = sqlite3_column_int64(differ, 0) == 0;
                sqlite3_finalize(differ);
                if (!same) return parts[k] + ": a shard of another experiment than " + parts[0];
                // A run present in both the merged file and this part is refused before any of the
                // part's rows are copied.
                sqlite3_stmt* overlap = merged.prepare(
                    "SELECT count(*) FROM part.runs WHERE run IN (SELECT run FROM main.runs)");
                merged.check(sqlite3_step(overlap), "read");
                const bool overlaps = sqlite3_column_int64(overlap, 0) != 0;
                sqlite3_finalize(overlap);
                if (overlaps) return parts[k] + ": holds runs that an earlier part holds too";
            }
            // Each part's rows go in as one transaction, and the part is detached so the next one
            // can be attached under the same name.
            merged.execute("BEGIN;"
                           "INSERT INTO runs SELECT * FROM part.runs;"
                           "INSERT INTO periods SELECT * FROM part.periods;"
                           "INSERT INTO series_values SELECT * FROM part.series_values;"
                           "COMMIT;"
                           "DETACH DATABASE part;");
        }
        // On any early return, merged's destructor removes its temporary file, and the target's
        // name is never written.
        return merged.commit();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

std::string fileSha256(const std::string& path)
{
    InputFile file;
    // A file that cannot be opened gives the empty string, the same as a read error below.
    if (openRegularFile(path, UINTMAX_MAX, file)) return {};
    sha256_ctx context;
    sha256_init(&context);
    std::vector<uint8_t> buffer(1 << 16);
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) sha256_update(&context, got, buffer.data());
    if (std::ferror(file.get())) return {};
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static const char* hex = "0123456789abcdef";
    std::string text;
    // Each byte becomes two lowercase digits, high half first: 0xAB gives "ab", so 32 bytes give
    // 64 digits.
    for (uint8_t byte : digest) {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}
