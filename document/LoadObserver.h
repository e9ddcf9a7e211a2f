#pragma once

#include "ModelRun.h"

#include <cstdint>
#include <string>

// The work of an Open around its periods, as it begins.
enum class LoadStage { Reading, SettingUp, Listing };

// What a load tells its user while it runs. The desktop shell shows message boxes and
// refreshes its explorer; the command-line tool prints. Every method may be left as is.
class LoadObserver {
public:
    virtual ~LoadObserver() = default;

    // One unresolved link target or product maker (or a cut cycle of inputs): the text
    // shown under the caption "Link Not found!".
    virtual void linkNotFound(const std::string& text) { (void)text; }
    // The model has been accepted and set up; the registries hold it from now on.
    virtual void modelAccepted() {}
    // A stage of the load begins.
    virtual void stageStarted(LoadStage stage) { (void)stage; }
    // A period of the run has been simulated. Throwing RunCancelled from here or from
    // stageStarted stops the load, and the document keeps the model it had.
    virtual void periodSimulated(int32_t period, int32_t periodCount) { (void)period; (void)periodCount; }
};
