#include "CliExperiment.h"
#include "CliOptions.h"
#include "CBrennicDoc.h"
#include "CliRun.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto parsed = parseCliOptions(arguments);
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        std::cerr << "brennic-cli: " << usage->reason << '\n' << cliUsage(usage->command);
        return 2;
    }
    if (std::holds_alternative<HelpRequest>(parsed)) {
        std::cout << cliUsage();
        return 0;
    }
    if (std::holds_alternative<VersionRequest>(parsed)) {
        std::cout << cliVersion();
        return 0;
    }
    try {
        if (const auto* experiment = std::get_if<ExperimentCommand>(&parsed)) {
            return runExperimentCommand(*experiment, arguments, std::cout, std::cerr);
        }
        if (const auto* merge = std::get_if<MergeCommand>(&parsed)) {
            return runMergeCommand(*merge, std::cerr);
        }
        // The program ends right after: the system frees a large model at once, where its
        // destruction object by object took some 0.6 s at 100,000 entities. Held from a
        // static, so leak checkers see it still reachable.
        static CBrennicDoc* const document = new CBrennicDoc;
        return runCli(std::get<CliOptions>(parsed), *document, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << "brennic-cli: " << error.what() << '\n';
        return 1;
    }
}
