#include "ExperimentModel.h"

// Built only until the compiled run model is part of the tree: no model can run with
// overrides yet.
std::unique_ptr<ExperimentModel> loadExperimentModel(const std::string& path, std::string& failure)
{
    failure = path + ": this build cannot run a model with overrides";
    return nullptr;
}
