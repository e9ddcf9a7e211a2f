// The manual pages and the shell completion describe the options the programs take: every
// option and subcommand that --help lists is documented and completed, and nothing else is,
// so adding, renaming or removing an option without its documentation fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

using Names = std::set<std::string>;

struct Output {
    int status = -1;
    std::string text;
};

Output runProgram(const std::string& command)
{
    Output output;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.text.append(buffer, read);
    const int status = ::pclose(pipe);
    output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Words that look like options: a dash or two and a letter, at the start of the text or
// after a blank, a bracket, a comma, a bar or a quote.
Names optionsIn(const std::string& text)
{
    static const std::regex option(R"((?:^|[\s\[(,|"])(--?[A-Za-z][A-Za-z0-9-]*))");
    Names names;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), option); match != std::sregex_iterator();
         ++match)
        names.insert((*match)[1].str());
    return names;
}

// The subcommands a help text lists: a lower-case word right after the program in a
// "usage:" line, or the first word of each indented line under a "Subcommands:" heading,
// up to the next line that is blank or not indented.
Names subcommandsIn(const std::string& help)
{
    static const std::regex heading(R"(^\s*subcommands:?\s*$)", std::regex::icase);
    static const std::regex usage(R"(^usage:\s+\S+\s+([a-z][a-z0-9-]*)(\s.*)?$)", std::regex::icase);
    Names names;
    std::istringstream lines(help);
    std::string line;
    bool inList = false;
    while (std::getline(lines, line)) {
        std::smatch used;
        if (std::regex_match(line, used, usage) && std::islower(static_cast<unsigned char>(used[1].str()[0]))) {
            names.insert(used[1].str());
            continue;
        }
        if (std::regex_match(line, heading)) {
            inList = true;
            continue;
        }
        if (!inList) continue;
        if (line.empty() || !std::isspace(static_cast<unsigned char>(line[0]))) {
            inList = false;
            continue;
        }
        std::istringstream words(line);
        std::string word;
        if (words >> word) names.insert(word);
    }
    return names;
}

struct HelpNames {
    Names options;
    Names subcommands;
};

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// Everything --help lists for the command, and for each subcommand its own --help.
HelpNames helpOf(const std::string& command)
{
    HelpNames names;
    const Output help = runProgram(command + " --help");
    EXPECT_EQ(help.status, 0) << help.text;
    names.options = optionsIn(help.text);
    names.subcommands = subcommandsIn(help.text);
    for (const std::string& subcommand : names.subcommands) {
        const Output own = runProgram(command + " " + subcommand + " --help");
        EXPECT_EQ(own.status, 0) << subcommand << ": " << own.text;
        names.options.merge(optionsIn(own.text));
    }
    return names;
}

// What a manual page documents: the tags of the tagged paragraphs (.TP) under a section
// whose name ends in OPTIONS, and the names tagged under SUBCOMMANDS.
HelpNames manualOf(const std::string& path)
{
    HelpNames names;
    std::istringstream lines(readFile(path));
    std::string line, section;
    bool tagNext = false;
    while (std::getline(lines, line)) {
        if (line.rfind(".SH", 0) == 0) {
            section = line.substr(3);
            section.erase(std::remove(section.begin(), section.end(), '"'), section.end());
            section.erase(0, section.find_first_not_of(' '));
            continue;
        }
        if (line.rfind(".TP", 0) == 0) {
            tagNext = true;
            continue;
        }
        if (!tagNext) continue;
        tagNext = false;
        const std::string tag = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        if (section == "SUBCOMMANDS") {
            std::istringstream words(tag);
            std::string macro, name;
            words >> macro >> name;
            names.subcommands.insert(name);
        } else if (section.size() >= 7 && section.compare(section.size() - 7, 7, "OPTIONS") == 0) {
            names.options.merge(optionsIn(tag));
        }
    }
    return names;
}

// What the completion offers: the words of its `options="..."` and `subcommands="..."`.
HelpNames completionOf(const std::string& path)
{
    const std::string script = readFile(path);
    HelpNames names;
    auto wordsOf = [&](const char* variable) {
        Names words;
        const std::regex assignment(std::string(variable) + R"re(="([^"]*)")re");
        for (auto match = std::sregex_iterator(script.begin(), script.end(), assignment);
             match != std::sregex_iterator(); ++match) {
            std::istringstream list((*match)[1].str());
            std::string word;
            while (list >> word) words.insert(word);
        }
        return words;
    };
    names.options = wordsOf("options");
    names.subcommands = wordsOf("subcommands");
    return names;
}

std::string listed(const Names& names)
{
    std::string text;
    for (const std::string& name : names) text += " " + name;
    return text.empty() ? " (none)" : text;
}

void expectSameNames(const Names& documented, const Names& listedByHelp, const std::string& where)
{
    Names missing, stale;
    for (const std::string& name : listedByHelp)
        if (!documented.count(name)) missing.insert(name);
    for (const std::string& name : documented)
        if (!listedByHelp.count(name)) stale.insert(name);
    EXPECT_TRUE(missing.empty()) << where << " lacks what --help lists:" << listed(missing);
    EXPECT_TRUE(stale.empty()) << where << " has what --help does not list:" << listed(stale);
}

}  // namespace

TEST(Manuals, theParsersFindOptionsAndSubcommandsInEachForm)
{
    EXPECT_EQ(optionsIn("usage: x [--csv FILE] [-h|--help]\n  -v,--version  (see --size)  re-run -1 \"--quoted\""),
              (Names{"--csv", "-h", "--help", "-v", "--version", "--size", "--quoted"}));
    EXPECT_EQ(subcommandsIn("Options:\n  --a\nSubcommands:\n  experiment  runs\n  merge  joins\n\nFooter\n  later x\n"),
              (Names{"experiment", "merge"}));
    EXPECT_EQ(subcommandsIn("usage: x MODEL.xml [--a]\nusage: x run FILE [--b]\nusage: x join OUT\n  Joins.\n"),
              (Names{"run", "join"}));
    EXPECT_TRUE(subcommandsIn("usage: x --y\n").empty());
}

TEST(Manuals, brennicCliManualDocumentsExactlyWhatHelpLists)
{
    const HelpNames help = helpOf(quoted(BRENNIC_CLI));
    ASSERT_TRUE(help.options.count("--help")) << "--help lists no options";
    const HelpNames manual = manualOf(std::string(BRENNIC_DIST) + "/man/brennic-cli.1");
    expectSameNames(manual.options, help.options, "brennic-cli.1's options");
    expectSameNames(manual.subcommands, help.subcommands, "brennic-cli.1's subcommands");
}

TEST(Manuals, brennicCliCompletionOffersExactlyWhatHelpLists)
{
    const HelpNames help = helpOf(quoted(BRENNIC_CLI));
    const HelpNames completion = completionOf(std::string(BRENNIC_DIST) + "/bash-completion/brennic-cli");
    expectSameNames(completion.options, help.options, "the completion's options");
    expectSameNames(completion.subcommands, help.subcommands, "the completion's subcommands");
}

#ifdef BRENNIC_APP
TEST(Manuals, brennicManualDocumentsExactlyWhatHelpListsWithoutADisplay)
{
    // Help must not need a display: the variables that name one are cleared.
    const HelpNames help = helpOf("env -u DISPLAY -u WAYLAND_DISPLAY " + quoted(BRENNIC_APP));
    ASSERT_TRUE(help.options.count("--version"));
    const HelpNames manual = manualOf(std::string(BRENNIC_DIST) + "/man/brennic.1");
    expectSameNames(manual.options, help.options, "brennic.1's options");
}

// Without a display Qt aborts the program; it must say why, point to the headless front
// end and exit with a failure, whatever else the command line holds.
TEST(Manuals, brennicWithoutADisplaySaysSoAndFails)
{
    for (const std::string arguments : {"", " model.xml", " --bogus"}) {
        const Output out = runProgram("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + quoted(BRENNIC_APP) +
                                      arguments);
        EXPECT_EQ(out.status, 1) << arguments << ": " << out.text;
        EXPECT_NE(out.text.find("no display"), std::string::npos) << out.text;
        EXPECT_NE(out.text.find("brennic-cli"), std::string::npos) << out.text;
    }
}
#endif
