#pragma once

#include "ExperimentRunner.h"

// Experiments over the ranks of an MPI job: rank 0 hands the runs out, one at a time, to
// whichever other rank is free and writes the answers as runExperiment does; the files are
// the same bytes as one process writes. Built only with MPI.

// Whether this process is one of several ranks that mpirun started.
bool startedByMpi();

// Starts MPI for this process and ends it when destroyed.
class MpiSession {
public:
    MpiSession();
    ~MpiSession();
    MpiSession(const MpiSession&) = delete;
    MpiSession& operator=(const MpiSession&) = delete;
    int rank() const { return rank_; }
    int size() const { return size_; }
    // Ends every rank at once after a failure that the others cannot know of.
    [[noreturn]] void abort(int status);
    // Called once by every rank with its own refusal to start, if any: the job's, the same
    // on every rank. That of the lowest rank that refuses; another rank's is named by it.
    std::optional<std::string> agree(const std::optional<std::string>& mine) const;

private:
    int rank_ = 0;
    int size_ = 1;
};

// Rank 0: runs the experiment with the other ranks as workers. Other ranks: carry out the
// runs rank 0 hands out until it says stop; they write nothing. Every rank has read and
// checked the same experiment and model.
std::optional<std::string> runExperimentOverMpi(const MpiSession& session, const Experiment& experiment,
                                                const ExperimentModel& model, const ExperimentSettings& settings,
                                                std::ostream& out, std::ostream& err);
