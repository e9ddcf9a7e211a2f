#pragma once

#include <optional>
#include <string>
#include <vector>

// An output file a command line names, with the option that names it ("--csv").
struct NamedOutput {
    std::string option;
    std::string path;
};

// Refuses, before anything is loaded or written, an output that would replace the model
// file being read, or a file that two outputs name: the same file also when reached
// through a link, a hard link or another spelling of its path. Character devices such as
// /dev/null take any number of outputs. Returns the refusal as one sentence, or nothing.
std::optional<std::string> checkOutputPaths(const std::string& model, const std::vector<NamedOutput>& outputs);

// A file a command reads, with what the refusal calls it and what writing it would lose:
// {"the experiment file", "the experiment"}.
struct ReadInput {
    std::string path;
    std::string what;
    std::string lost;
};

// The same for a command that reads several files.
std::optional<std::string> checkOutputPaths(const std::vector<ReadInput>& inputs, const std::vector<NamedOutput>& outputs);
