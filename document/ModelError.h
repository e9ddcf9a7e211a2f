#pragma once

#include <stdexcept>
#include <string>

// Why a model file was refused. The reader throws it; Open turns it into its message.
class ModelError : public std::runtime_error {
public:
    explicit ModelError(const std::string& reason) : std::runtime_error(reason) {}
    // A reason tied to a line of the file.
    ModelError(int line, const std::string& reason)
        : std::runtime_error("line " + std::to_string(line) + ": " + reason) {}
};
