#pragma once

// A fresh folder for a test's files, named by the process so that two build trees running
// their suites at once keep apart, and removed when the test program ends so that runs
// leave nothing behind in the temporary folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

inline std::filesystem::path processScratchFolder(const std::string& name)
{
    struct Sweeper {
        std::mutex lock;
        std::vector<std::filesystem::path> made;
        ~Sweeper()
        {
            std::error_code ignored;
            for (const auto& path : made) std::filesystem::remove_all(path, ignored);
        }
    };
    static Sweeper sweeper;
    const auto path = std::filesystem::path(::testing::TempDir()) / ("brennic-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    const std::lock_guard<std::mutex> hold(sweeper.lock);
    sweeper.made.push_back(path);
    return path;
}
