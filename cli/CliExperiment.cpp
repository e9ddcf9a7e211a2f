/*
 * Carries out the experiment and merge subcommands. For an experiment it reads the file, loads its
 * model, checks that no output path collides with an input, checks the experiment against the
 * model, then fills ExperimentSettings from the command and runs it. The run is local, or spread
 * over MPI ranks when built with MPI and started under mpirun with more than one rank. Each
 * failure becomes one "brennic-cli:" line on the error stream and exit status 1. A merge checks
 * its output against its parts before joining them.
 */
#include "CliExperiment.h"

#include "ExperimentCheck.h"
#include "ExperimentReader.h"
#include "ExperimentRunner.h"
#include "OutputPaths.h"
#include "ShardMerge.h"
#include "Version.h"
#if BRENNIC_WITH_MPI
#include "MpiRuns.h"
#endif

#include <optional>
#include <ostream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// The command line as one text for the database, each argument quoted when it needs it.
std::string commandLineOf(const std::vector<std::string>& arguments)
{
    // An argument is written bare only when it is non-empty and holds none of the shell's special
    // characters. Otherwise it is single-quoted, and each inner quote is written as '\''. Example:
    // it's becomes 'it'\''s', and an empty argument becomes ''.
    std::string line = "brennic-cli";
    for (const std::string& argument : arguments) {
        line += ' ';
        if (!argument.empty() && argument.find_first_of(" \t\n'\"\\$`") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '\'';
        for (char c : argument) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

}  // namespace

int runExperimentCommand(const ExperimentCommand& command, const std::vector<std::string>& arguments,
                         std::ostream& out, std::ostream& anyErr)
{
    // Under mpirun every rank reads and checks the same files; rank 0 alone speaks.
    std::ostringstream silent;
#if BRENNIC_WITH_MPI
    std::optional<MpiSession> mpi;
    if (startedByMpi()) mpi.emplace();
    // Without an MPI session the one process writes; under MPI only rank 0 does.
    const bool writer = !mpi || mpi->rank() == 0;
#else
    const bool writer = true;
#endif
    // Other ranks send their errors into `silent`, which is never read, so a refusal is printed
    // once rather than once per rank.
    std::ostream& err = writer ? anyErr : silent;
    // Every check before the runs, in this order; the first refusal is the answer.
    std::optional<Experiment> experiment;
    std::unique_ptr<ExperimentModel> model;
    // Returns the first refusal, filling `experiment` and `model` along the way. Both are
    // dereferenced later, which is sound only because that happens after no refusal came back.
    auto prepare = [&]() -> std::optional<std::string> {
        auto read = readExperiment(command.experiment);
        if (auto* reason = std::get_if<std::string>(&read)) return *reason;
        experiment = std::move(std::get<Experiment>(read));
        std::string failure;
        model = loadExperimentModel(experiment->modelPath, failure);
        // Reports the load failure at the experiment file's line that names the model, as
        // "path:line: reason".
        if (!model) return experiment->path + ":" + std::to_string(experiment->modelLine) + ": " + failure;
        std::vector<ReadInput> inputs{{experiment->path, "the experiment file", "the experiment"},
                                      {experiment->modelPath, "the model file", "the model"}};
        if (!experiment->design.path.empty())
            inputs.push_back({experiment->design.path, "the design file", "the design"});
        std::vector<NamedOutput> outputs;
        if (command.out) outputs.push_back({"--out", *command.out});
        if (command.db) outputs.push_back({"--db", *command.db});
        // Path clashes are checked before checkExperiment, so a run never starts with an output
        // that would overwrite one of its inputs.
        if (auto clash = checkOutputPaths(inputs, outputs)) return clash;
        return checkExperiment(*experiment, *model);
    };
    std::optional<std::string> refusal = prepare();
#if BRENNIC_WITH_MPI
    // A rank that cannot start (a file its node does not see) ends every rank here, rather
    // than leaving rank 0 waiting for its answers.
    if (mpi) refusal = mpi->agree(refusal);
#endif
    if (refusal) {
        err << "brennic-cli: " << *refusal << '\n';
        return 1;
    }
    ExperimentSettings settings;
    settings.out = command.out;
    settings.db = command.db;
    // hardware_concurrency may return 0 when unknown, so the max keeps at least one thread.
    settings.jobs = command.jobs != 0 ? command.jobs : std::max(1u, std::thread::hardware_concurrency());
    settings.shardIndex = command.shardIndex;
    settings.shardCount = command.shardCount;
    settings.summary = command.summary;
    settings.digits = command.digits;
    // Progress is shown only by the writing rank, without --quiet, and when stderr is a terminal,
    // so redirected logs get none.
    settings.progress = writer && !command.quiet && ::isatty(STDERR_FILENO);
    settings.commandLine = commandLineOf(arguments);
    settings.programVersion = brennicVersionText();
    std::optional<std::string> problem;
#if BRENNIC_WITH_MPI
    // An MPI session with a single rank runs locally like a build without MPI.
    if (mpi && mpi->size() > 1) {
        problem = runExperimentOverMpi(*mpi, *experiment, *model, settings, out, err);
    } else {
        problem = runExperiment(*experiment, *model, settings, out, err);
    }
#else
    problem = runExperiment(*experiment, *model, settings, out, err);
#endif
    if (problem) {
        err << "brennic-cli: " << *problem << '\n';
        return 1;
    }
    return 0;
}

int runMergeCommand(const MergeCommand& command, std::ostream& err)
{
    std::vector<ReadInput> inputs;
    // Each part is labelled so a clash message can say which role the path plays.
    for (const std::string& part : command.parts) inputs.push_back({part, "a part being merged", "that part"});
    if (auto clash = checkOutputPaths(inputs, {{"merge", command.out}})) {
        err << "brennic-cli: " << *clash << '\n';
        return 1;
    }
    if (auto problem = mergeShards(command.out, command.parts)) {
        err << "brennic-cli: " << *problem << '\n';
        return 1;
    }
    return 0;
}
