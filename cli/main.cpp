#include "cli/cli.h"
#include "platform/os_calls.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    ov::PrepareConsoleForUtf8();
    const std::vector<std::string> args = ov::ProgramArguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& arg : args)
        pointers.push_back(arg.c_str());
    pointers.push_back(nullptr);
    return ov::RunCli(static_cast<int>(args.size()), pointers.data(), std::cout, std::cerr,
                      ov::SystemCliEnvironment());
}
