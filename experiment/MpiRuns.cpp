#include "MpiRuns.h"

#include "RunGrid.h"

#include <cstdlib>
#include <memory>
#include <mpi.h>
#include <stdexcept>

namespace {

enum Tag : int { Task = 1, Stop = 2, Result = 3, Failure = 4 };

// A run's result as one message of doubles: the run, the years, then each row's count and
// values. Runs are at most MaxExperimentRuns, which a double holds exactly.
std::vector<double> pack(std::uint64_t run, const RunResult& result)
{
    std::vector<double> message{static_cast<double>(run), static_cast<double>(result.years.size())};
    message.insert(message.end(), result.years.begin(), result.years.end());
    message.push_back(static_cast<double>(result.rows.size()));
    for (const std::vector<double>& row : result.rows) {
        message.push_back(static_cast<double>(row.size()));
        message.insert(message.end(), row.begin(), row.end());
    }
    return message;
}

RunResult unpack(const std::vector<double>& message, std::uint64_t& run)
{
    std::size_t at = 0;
    auto count = [&] {
        if (at >= message.size()) throw std::runtime_error("a worker's answer was cut short");
        return static_cast<std::size_t>(message[at++]);
    };
    auto values = [&](std::vector<double>& into) {
        const std::size_t n = count();
        if (n > message.size() - at) throw std::runtime_error("a worker's answer was cut short");
        into.assign(message.begin() + static_cast<long>(at), message.begin() + static_cast<long>(at + n));
        at += n;
    };
    run = count();
    RunResult result;
    values(result.years);
    result.rows.resize(count());
    for (std::vector<double>& row : result.rows) values(row);
    return result;
}

class MpiTransport : public RunTransport {
public:
    explicit MpiTransport(int size) : workers_(size - 1) {}
    int workerCount() const override { return workers_; }
    void assign(int worker, std::uint64_t run) override
    {
        const auto task = static_cast<unsigned long long>(run);
        MPI_Send(&task, 1, MPI_UNSIGNED_LONG_LONG, worker + 1, Task, MPI_COMM_WORLD);
        ++outstanding_;
    }
    Answer receive() override
    {
        MPI_Status status;
        MPI_Probe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
        --outstanding_;
        Answer answer;
        answer.worker = status.MPI_SOURCE - 1;
        if (status.MPI_TAG == Failure) {
            int length = 0;
            MPI_Get_count(&status, MPI_CHAR, &length);
            std::string text(static_cast<std::size_t>(length), '\0');
            MPI_Recv(text.data(), length, MPI_CHAR, status.MPI_SOURCE, Failure, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            const std::size_t colon = text.find(':');
            answer.run = std::strtoull(text.c_str(), nullptr, 10);
            answer.failure = text.substr(colon == std::string::npos ? 0 : colon + 1);
            return answer;
        }
        int length = 0;
        MPI_Get_count(&status, MPI_DOUBLE, &length);
        std::vector<double> message(static_cast<std::size_t>(length));
        MPI_Recv(message.data(), length, MPI_DOUBLE, status.MPI_SOURCE, Result, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        answer.result = unpack(message, answer.run);
        return answer;
    }
    void finish() override
    {
        // Workers still running after a failure answer first; their answers are dropped,
        // so that no worker waits on a send while the job ends.
        while (outstanding_ > 0) receive();
        const unsigned long long none = 0;
        for (int worker = 1; worker <= workers_; ++worker) {
            MPI_Send(&none, 1, MPI_UNSIGNED_LONG_LONG, worker, Stop, MPI_COMM_WORLD);
        }
    }

private:
    int workers_;
    int outstanding_ = 0;
};

void serveRuns(const Experiment& experiment, const ExperimentModel& model, bool summary)
{
    const RunGrid grid(experiment);
    const std::vector<OutputRow> rows = runRows(experiment, model, summary);
    const std::unique_ptr<RunWorkspace> workspace = model.workspace();
    while (true) {
        unsigned long long run = 0;
        MPI_Status status;
        MPI_Recv(&run, 1, MPI_UNSIGNED_LONG_LONG, 0, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
        if (status.MPI_TAG == Stop) return;
        try {
            const std::vector<double> message = pack(run, model.runIn(workspace.get(), grid.overrides(run), rows));
            MPI_Send(message.data(), static_cast<int>(message.size()), MPI_DOUBLE, 0, Result, MPI_COMM_WORLD);
        } catch (const std::exception& error) {
            const std::string text = std::to_string(run) + ":" + error.what();
            MPI_Send(text.data(), static_cast<int>(text.size()), MPI_CHAR, 0, Failure, MPI_COMM_WORLD);
        }
    }
}

}  // namespace

bool startedByMpi()
{
    const char* size = std::getenv("OMPI_COMM_WORLD_SIZE");
    if (size == nullptr) size = std::getenv("PMI_SIZE");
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
    std::_Exit(status);
}

std::optional<std::string> runExperimentOverMpi(const MpiSession& session, const Experiment& experiment,
                                                const ExperimentModel& model, const ExperimentSettings& settings,
                                                std::ostream& out, std::ostream& err)
{
    if (session.rank() != 0) {
        serveRuns(experiment, model, settings.summary);
        return std::nullopt;
    }
    MpiTransport transport(session.size());
    return runExperimentDistributed(experiment, model, settings, out, err, transport);
}
