/*
 * Replaces a file's content in one step through AtomicFileWriter, whose commit reports the
 * outcome.
 */
#include "FileOutput.h"

#include "AtomicFileWriter.h"

std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view content)
{
    AtomicFileWriter file(path);
    file.write(content);
    return file.commit();
}
