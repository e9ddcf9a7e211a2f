/*
 * Carries an experiment's runs over the ranks of an MPI job. Rank 0 drives
 * runExperimentDistributed through MpiTransport, which sends each task as doubles to worker rank
 * w+1 and takes answers in whatever order they arrive. Every other rank loops in serveRuns until a
 * Stop message comes. An answer is either a Failure message with the error's text, or a Result
 * message with the byte size followed by Piece messages, which rank 0 receives straight into the
 * record's buffer.
 */
#include "MpiRuns.h"

#include "RunWork.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mpi.h>
#include <stdexcept>

namespace {

// Rank 0 sends Task and Stop; workers answer with Failure, or Result then Piece, so a probed tag
// tells rank 0 what follows.
enum Tag : int { Task = 1, Stop = 2, Result = 3, Failure = 4, Piece = 5 };

// An answer goes as its size, then in pieces a message's int count holds.
constexpr std::size_t PieceBytes = std::size_t{1} << 30;

class MpiTransport : public RunTransport {
public:
    // One slot per worker: ranks 1 to size-1 are workers 0 to size-2, hence the +1 and -1 between
    // worker and rank.
    explicit MpiTransport(int size) : runOf_(static_cast<std::size_t>(size - 1)) {}
    int workerCount() const override { return static_cast<int>(runOf_.size()); }
    void assign(int worker, std::uint64_t run, const RunResult* baseline) override
    {
        const std::vector<double> task = encodeTask(run, baseline);
        MPI_Send(task.data(), static_cast<int>(task.size()), MPI_DOUBLE, worker + 1, Task, MPI_COMM_WORLD);
        runOf_[static_cast<std::size_t>(worker)] = run;
        ++outstanding_;
    }
    Answer receive(const std::function<Place(std::uint64_t run)>& place) override
    {
        MPI_Status status;
        // The probe only peeks at whichever answer comes first; its tag decides which receive
        // takes the message.
        MPI_Probe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
        --outstanding_;
        Answer answer;
        answer.worker = status.MPI_SOURCE - 1;
        // The run is looked up by sender, as runOf_ keeps one run per worker; the decoded record's
        // own number is checked against it below.
        answer.run = runOf_.at(static_cast<std::size_t>(answer.worker));
        if (status.MPI_TAG == Failure) {
            int length = 0;
            // The failure text's length is the message's char count, so no size message precedes
            // it.
            MPI_Get_count(&status, MPI_CHAR, &length);
            std::string text(static_cast<std::size_t>(length), '\0');
            MPI_Recv(text.data(), length, MPI_CHAR, status.MPI_SOURCE, Failure, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            answer.failure = text;
            return answer;
        }
        unsigned long long size = 0;
        MPI_Recv(&size, 1, MPI_UNSIGNED_LONG_LONG, status.MPI_SOURCE, Result, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        // The answer goes straight where its text is written from.
        const Place into = place(answer.run);
        RunText& text = into.record->csv;
        text.clear(into.lead);
        char* at = text.room(size);
        for (unsigned long long got = 0; got < size;) {
            // Each piece stays within an int count: an answer of 2.5 GiB arrives as 1 GiB, 1 GiB
            // and 0.5 GiB, as sendAnswer split it.
            const auto piece = static_cast<int>(std::min<unsigned long long>(size - got, PieceBytes));
            MPI_Recv(at + got, piece, MPI_BYTE, status.MPI_SOURCE, Piece, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            got += static_cast<unsigned long long>(piece);
        }
        text.end(at + size);
        decodeAnswer(*into.record);
        if (into.record->run != answer.run) throw std::runtime_error("a worker answered for a run it was not given");
        return answer;
    }
    void finish() override
    {
        // Workers still running after a failure answer first; their answers are dropped,
        // so that no worker waits on a send while the job ends.
        RunRecord dropped;
        while (outstanding_ > 0) receive([&](std::uint64_t) { return Place{&dropped, 0}; });
        // Stop carries no data; serveRuns reads it as an empty array of doubles and returns.
        for (int worker = 1; worker <= workerCount(); ++worker) {
            MPI_Send(nullptr, 0, MPI_DOUBLE, worker, Stop, MPI_COMM_WORLD);
        }
    }

private:
    std::vector<std::uint64_t> runOf_;  // by worker, the run it was last given
    int outstanding_ = 0;
};

void sendAnswer(std::string_view message)
{
    const unsigned long long size = message.size();
    MPI_Send(&size, 1, MPI_UNSIGNED_LONG_LONG, 0, Result, MPI_COMM_WORLD);
    for (std::size_t sent = 0; sent < message.size();) {
        const std::size_t piece = std::min(message.size() - sent, PieceBytes);
        MPI_Send(message.data() + sent, static_cast<int>(piece), MPI_BYTE, 0, Piece, MPI_COMM_WORLD);
        sent += piece;
    }
}

// Carries out the runs rank 0 hands out, making each one's record here, until it says stop.
void serveRuns(const Experiment& experiment, const ExperimentModel& model, const ExperimentSettings& settings)
{
    const RunMaker maker(experiment, model, settings);
    const std::unique_ptr<RunWorkspace> workspace = model.workspace();
    RunRecord record;
    std::vector<double> task;
    std::optional<RunResult> baseline;
    while (true) {
        MPI_Status status;
        MPI_Probe(0, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
        int length = 0;
        MPI_Get_count(&status, MPI_DOUBLE, &length);
        // Task and Stop alike are read as doubles, so one receive serves both before the tag is
        // checked.
        task.resize(static_cast<std::size_t>(length));
        MPI_Recv(task.data(), length, MPI_DOUBLE, 0, status.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        if (status.MPI_TAG == Stop) return;
        std::uint64_t run = 0;
        std::string_view answer;
        try {
            // The baseline slot lives outside the loop and is handed to decodeTask with each task.
            run = decodeTask(task, baseline);
            record.run = run;
            record.result = maker.run(workspace.get(), run);
            maker.make(record, baseline ? &*baseline : nullptr, [] { return std::size_t{0}; });
            answer = encodeAnswer(record);
        } catch (const std::exception& error) {
            const std::string text = error.what();
            MPI_Send(text.data(), static_cast<int>(text.size()), MPI_CHAR, 0, Failure, MPI_COMM_WORLD);
            continue;
        }
        sendAnswer(answer);
    }
}

}  // namespace

bool startedByMpi()
{
    const char* size = std::getenv("OMPI_COMM_WORLD_SIZE");
    if (size == nullptr) size = std::getenv("PMI_SIZE");
    // A value of 1, or neither variable set, counts as not started by MPI.
    return size != nullptr && std::atoi(size) > 1;
}

MpiSession::MpiSession()
{
    MPI_Init(nullptr, nullptr);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &size_);
}

MpiSession::~MpiSession() { MPI_Finalize(); }

void MpiSession::abort(int status)
{
    MPI_Abort(MPI_COMM_WORLD, status);
    // Keeps the [[noreturn]] promise should MPI_Abort return.
    std::_Exit(status);
}

std::optional<std::string> MpiSession::agree(const std::optional<std::string>& mine) const
{
    // Each rank offers its own rank when it refuses and size_ otherwise, so the MIN reduction
    // yields the lowest refusing rank, or size_ when none refuse.
    const int me = mine ? rank_ : size_;
    int first = size_;
    MPI_Allreduce(&me, &first, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    if (first == size_) return std::nullopt;
    // Every rank joins both broadcasts, the length first so receivers can size their strings.
    // Example: four ranks, ranks 2 and 3 refuse: first is 2 and every rank returns "rank 2: " and
    // rank 2's text.
    std::string text = first == rank_ ? *mine : std::string();
    unsigned long long length = text.size();
    MPI_Bcast(&length, 1, MPI_UNSIGNED_LONG_LONG, first, MPI_COMM_WORLD);
    text.resize(static_cast<std::size_t>(length));
    MPI_Bcast(text.data(), static_cast<int>(length), MPI_CHAR, first, MPI_COMM_WORLD);
    return first == 0 ? text : "rank " + std::to_string(first) + ": " + text;
}

std::optional<std::string> runExperimentOverMpi(const MpiSession& session, const Experiment& experiment,
                                                const ExperimentModel& model, const ExperimentSettings& settings,
                                                std::ostream& out, std::ostream& err)
{
    if (session.rank() != 0) {
        serveRuns(experiment, model, settings);
        return std::nullopt;
    }
    MpiTransport transport(session.size());
    return runExperimentDistributed(experiment, model, settings, out, err, transport);
}
