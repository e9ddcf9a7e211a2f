/*
 * Decides whether a command's outputs clash with its inputs or with each other. Every path is
 * reduced to an Identity through stat: the device and inode of an existing file, or, for a file
 * not yet there, the device and inode of its directory together with its last name.
 * checkOutputPaths identifies each input once. It then checks each output, in order, against all
 * inputs and against the outputs before it, and returns the first clash as a message.
 */
#include "OutputPaths.h"

#include "AtomicFileWriter.h"

#include <sys/stat.h>
#include <tuple>

namespace {

// What a path writes to: an existing file by its device and inode, a file yet to be
// made by its directory's and its own name. Nothing when the directory cannot be found
// (the write itself then reports why).
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // empty for an existing file
    bool characterDevice = false;
    // characterDevice is left out of the comparison. An existing file has an empty name and a
    // missing one does not, so the two never compare equal.
    bool operator==(const Identity& other) const
    {
        return std::tie(device, inode, name) == std::tie(other.device, other.inode, other.name);
    }
};

std::optional<Identity> identify(const std::string& path)
{
    struct stat info {};
    const std::string target = outputTarget(path);
    // stat follows symbolic links, so a link and the file it points to give the same device and
    // inode. Hard links share an inode as well.
    if (::stat(target.c_str(), &info) == 0) {
        return Identity{info.st_dev, info.st_ino, {}, S_ISCHR(info.st_mode)};
    }
    const auto slash = target.find_last_of('/');
    // Examples: "out.csv" gives directory "." and name "out.csv", "/x" gives "/" and "x", and
    // "a/b/" gives an empty name and so no identity.
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || ::stat(directory.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return Identity{info.st_dev, info.st_ino, name, false};
}

}  // namespace

std::optional<std::string> checkOutputPaths(const std::string& model, const std::vector<NamedOutput>& outputs)
{
    return checkOutputPaths({ReadInput{model, "the model file", "the model"}}, outputs);
}

std::optional<std::string> checkOutputPaths(const std::vector<ReadInput>& inputs, const std::vector<NamedOutput>& outputs)
{
    std::vector<std::optional<Identity>> read;
    for (const ReadInput& input : inputs) read.push_back(identify(input.path));
    std::vector<std::optional<Identity>> seen;
    for (const NamedOutput& output : outputs) {
        std::optional<Identity> identity = identify(output.path);
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            // A path without an identity matches nothing. A character device may be both read and
            // written.
            if (identity && read[k] && *identity == *read[k] && !identity->characterDevice) {
                return output.option + " " + output.path + " is " + inputs[k].what + " being read; writing it would lose "
                       + inputs[k].lost + ", so choose another file";
            }
        }
        // seen[k] lines up with outputs[k] because every output pushes exactly one entry, nullopt
        // included.
        for (std::size_t k = 0; k < seen.size(); ++k) {
            if (identity && seen[k] && *identity == *seen[k] && !identity->characterDevice) {
                return outputs[k].option + " and " + output.option + " both name " + output.path
                       + "; the second would replace the first, so give each its own file";
            }
        }
        seen.push_back(std::move(identity));
    }
    return std::nullopt;
}
