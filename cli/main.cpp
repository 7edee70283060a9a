// Program entry of the command-line tool ovdm.
#include "cli/cli.h"
#include "platform/process_settings.h"

#include <exception>
#include <iostream>

int main(int argc, char* argv[])
{
    ov::PrepareProcessForFileOutput();
    try {
        return ov::RunCli(argc, argv, std::cout, std::cerr, ov::SystemCliEnvironment());
    } catch (...) {
        return ov::ReportEscapedFailure(std::current_exception(), std::cerr);
    }
}
