/*
 * Merges the shard outputs of one experiment into one file, choosing SQLite or CSV from the first
 * part's header and requiring every part to match. CSV parts are read one record at a time and
 * merged by run number. Each part keeps one record ahead, and the part whose current run is
 * smallest gives all its rows of that run. Runs must rise strictly through the output. Failures
 * come back as one line, including runtime errors thrown while reading.
 */
#include "ShardMerge.h"

#include "AtomicFileWriter.h"
#include "FileInput.h"
#include "SqliteResults.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

namespace {

bool isSqlite(const std::string& path)
{
    InputFile file;
    // A part that cannot be opened counts as CSV here, and mergeCsv then reports why it cannot be
    // opened. A SQLite file starts with "SQLite format 3" and its terminating zero, which makes 16
    // bytes.
    if (openRegularFile(path, UINTMAX_MAX, file)) return false;
    char magic[16] = {};
    return std::fread(magic, 1, sizeof magic, file.get()) == sizeof magic
           && std::memcmp(magic, "SQLite format 3", 16) == 0;
}

// The records of a CSV part one at a time; a record ends at a line end outside quotes.
class CsvPart {
public:
    explicit CsvPart(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> open() { return openRegularFile(path_, UINTMAX_MAX, file_); }
    const std::string& path() const { return path_; }
    const std::string& record() const { return record_; }
    int line() const { return line_; }

    // The next record into record(); false at the end. Throws on a read error.
    bool next()
    {
        record_.clear();
        bool quoted = false;
        int c = 0;
        while ((c = std::getc(file_.get())) != EOF) {
            record_ += static_cast<char>(c);
            // A doubled quote inside a quoted field toggles twice and leaves the state as it was,
            // so only a line end outside every field ends the record.
            if (c == '"') quoted = !quoted;
            if (c == '\n' && !quoted) break;
        }
        if (std::ferror(file_.get())) throw std::runtime_error(path_ + ": cannot read: " + std::strerror(errno));
        // The record keeps its line end, and a last record without one is still returned. line_
        // counts records, not physical lines, so a quoted line break does not advance it.
        ++line_;
        return !record_.empty();
    }

    // The run number that starts the current record, or 0 when it does not start with one.
    std::uint64_t run() const
    {
        std::uint64_t run = 0;
        auto result = std::from_chars(record_.data(), record_.data() + record_.size(), run);
        // Example: "12,base,..." gives 12, while "x,...", digits without a following comma, or a
        // literal 0 all give 0, which the merge refuses.
        return result.ec == std::errc() && result.ptr < record_.data() + record_.size() && *result.ptr == ',' ? run : 0;
    }

private:
    std::string path_;
    InputFile file_;
    std::string record_;
    int line_ = 0;
};

std::optional<std::string> mergeCsv(const std::string& out, const std::vector<std::string>& paths)
{
    std::vector<std::unique_ptr<CsvPart>> parts;
    std::string header;
    for (const std::string& path : paths) {
        auto part = std::make_unique<CsvPart>(path);
        if (auto failure = part->open()) return failure;
        if (!part->next()) return path + ": empty, not an experiment's CSV";
        // rfind at position 0 tests only that the record starts with these columns.
        if (part->record().rfind("run,scenario,", 0) != 0) return path + ":1: not an experiment's CSV";
        if (header.empty()) header = part->record();
        if (part->record() != header) return path + ":1: the header differs from that of " + paths[0];
        // This loads each part's first data row, so the merge below always sees one record per
        // part. An empty record means the part is used up.
        part->next();
        parts.push_back(std::move(part));
    }
    AtomicFileWriter writer(out, true);  // large, written once: past the cache
    writer.write(header);
    std::uint64_t last = 0;
    while (true) {
        CsvPart* first = nullptr;
        for (auto& part : parts) {
            if (part->record().empty()) continue;
            if (part->run() == 0) {
                return part->path() + ":" + std::to_string(part->line()) + ": not a row of an experiment's CSV";
            }
            // Ties go to the earlier part, and the equal run in the later part is then refused as
            // coming twice.
            if (first == nullptr || part->run() < first->run()) first = part.get();
        }
        if (first == nullptr) break;
        const std::uint64_t run = first->run();
        if (run <= last) {
            return first->path() + ":" + std::to_string(first->line()) + ": run " + std::to_string(run)
                   + " comes twice or out of order";
        }
        // A run spans consecutive rows, and all of them come from this one part. Example: part A
        // with runs 2 and 4 and part B with runs 1 and 3 yield 1, 2, 3, 4.
        while (!first->record().empty() && first->run() == run) {
            // On a failed write, the writer's commit gives the line to return.
            if (!writer.write(first->record())) return writer.commit();
            first->next();
        }
        last = run;
    }
    return writer.commit();
}

}  // namespace

std::optional<std::string> mergeShards(const std::string& out, const std::vector<std::string>& parts)
{
    // parts must not be empty, because the first part decides the format.
    const bool sqlite = isSqlite(parts.front());
    for (const std::string& part : parts) {
        if (isSqlite(part) != sqlite) return part + ": the parts must be all CSV or all SQLite";
    }
    try {
        return sqlite ? SqliteResults::merge(out, parts) : mergeCsv(out, parts);
    } catch (const std::runtime_error& error) {
        return std::string(error.what());
    }
}
