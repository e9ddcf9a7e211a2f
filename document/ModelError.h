#pragma once

#include <stdexcept>
#include <string>

// Why a model file was refused. The reader throws it; Open turns it into its message.
class ModelError : public std::runtime_error {
public:
    explicit ModelError(const std::string& reason) : std::runtime_error(reason), reason_(reason) {}
    // A reason tied to a line of the file.
    ModelError(int line, const std::string& reason)
        : std::runtime_error("line " + std::to_string(line) + ": " + reason), line_(line), reason_(reason)
    {
    }

    // The same reason for a piece of the file read on its own, whose line 1 is `firstLine`
    // of the file.
    ModelError inFileFrom(int firstLine) const
    {
        return line_ >= 0 ? ModelError(line_ + firstLine - 1, reason_) : *this;
    }

private:
    int line_ = -1;  // none
    std::string reason_;
};
