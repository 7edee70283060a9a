// The manual and the bash completion against the command line's own
// definitions: each lists exactly the options the program has.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> Options(const ov::CliCommandWords& command)
{
    std::set<std::string> names;
    for (const ov::CliOptionWords& option : command.options)
        names.insert(option.name);
    return names;
}

// The options the completion offers after each command ("" before any):
// its lines `NAME) opts='...' ;;`.
std::map<std::string, std::set<std::string>> CompletionOptions(const std::string& script)
{
    std::map<std::string, std::set<std::string>> offered;
    const std::regex line(R"re(\n\s*("?"?|[a-z][a-z-]*)\) opts='([^']*)')re");
    for (auto it = std::sregex_iterator(script.begin(), script.end(), line); it != std::sregex_iterator(); ++it) {
        std::string command = (*it)[1];
        if (command == "\"\"")
            command.clear();
        std::istringstream words((*it)[2].str());
        for (std::string word; words >> word;)
            if (word != "--")
                offered[command].insert(word);
    }
    return offered;
}

// The pattern line of the options whose value the command search skips, with
// a blank behind each name.
std::string SkippedLine(const std::string& script)
{
    const std::size_t skip = script.find("((i++))");
    if (skip == std::string::npos)
        return {};
    const std::size_t end = script.rfind('\n', skip);
    const std::size_t start = script.rfind('\n', end - 1) + 1;
    std::string line = script.substr(start, end - start);
    std::replace(line.begin(), line.end(), ')', ' ');
    return line;
}

TEST(CliWords, TheCompletionOffersEachCommandsOptionsExactly)
{
    const std::string script = ReadText(OV_PACKAGING_DIR "/ovdm.bash-completion");
    ASSERT_FALSE(script.empty());
    const auto offered = CompletionOptions(script);
    const std::vector<ov::CliCommandWords> words = ov::CommandLineWords();
    std::set<std::string> before;
    for (const ov::CliCommandWords& command : words) {
        SCOPED_TRACE("command \"" + command.name + "\"");
        std::set<std::string> expected = Options(command);
        if (command.name.empty()) {
            before = expected;
            before.erase("--help");
            before.erase("--version");
        } else if (command.takesProgramOptions) {
            expected.insert(before.begin(), before.end());
        }
        ASSERT_TRUE(offered.count(command.name));
        EXPECT_EQ(offered.at(command.name), expected);
        // The values of an option that takes a fixed few complete too.
        for (const ov::CliOptionWords& option : command.options) {
            if (option.values.empty())
                continue;
            std::string values;
            for (const std::string& v : option.values)
                values += (values.empty() ? "" : " ") + v;
            EXPECT_NE(script.find(option.name + ")\n            COMPREPLY=($(compgen -W '" + values + "'"),
                      std::string::npos)
                << option.name;
        }
        // No command is offered after an option that takes a value: the
        // command search skips its value, and nothing but its values is offered after it.
        for (const ov::CliOptionWords& option : command.options) {
            if (!option.takesValue)
                continue;
            EXPECT_NE(SkippedLine(script).find(option.name + " "), std::string::npos) << option.name;
            EXPECT_NE(script.find("case $prev in"), std::string::npos);
        }
    }
#ifndef OV_WITH_SHEETS
    // A build without the sheet readers has no from-sheet.
    EXPECT_TRUE(offered.count("from-sheet"));
    EXPECT_EQ(offered.size(), words.size() + 1);
#else
    EXPECT_EQ(offered.size(), words.size());
#endif
}

TEST(CliWords, TheManualDocumentsEveryOptionAndNoOther)
{
    const std::string page = ReadText(OV_PACKAGING_DIR "/ovdm.1");
    ASSERT_FALSE(page.empty());
    std::set<std::string> program{"--"};
    for (const ov::CliCommandWords& command : ov::CommandLineWords())
        for (const ov::CliOptionWords& option : command.options) {
            program.insert(option.name);
            // Each option has its own paragraph under OPTIONS.
            std::string roff = option.name;
            for (std::size_t at = 0; (at = roff.find('-', at)) != std::string::npos; at += 2)
                roff.insert(at, "\\");
            EXPECT_TRUE(page.find(".B " + roff + "\n") != std::string::npos
                        || page.find(".BI " + roff + " ") != std::string::npos
                        || page.find(".BR " + roff + " ") != std::string::npos
                        || page.find(".BR \\-h \", \" " + roff + "\n") != std::string::npos)
                << option.name;
        }
    std::set<std::string> documented;
    const std::regex option(R"((\\-\\-[a-z][a-z\\-]*[a-z]|\\-\\-(?![a-z])))");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), option); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1];
        std::erase(name, '\\');
        documented.insert(name);
    }
#ifndef OV_WITH_SHEETS
    // A build without the sheet readers has none of from-sheet's own options.
    for (const char* sheetOnly : {"--output", "--force", "--convert", "--print-mapping", "--map", "--no-header",
                                  "--sheet", "--delimiter"})
        EXPECT_EQ(documented.erase(sheetOnly), 1u) << sheetOnly;
#endif
    EXPECT_EQ(documented, program);
}

} // namespace
