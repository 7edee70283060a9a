// Program entry of the command-line tool ovdm.
#include "cli/cli.h"
#include "cli/file_output.h"
#include "platform/process_settings.h"
#include "platform/os_calls.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    ov::PrepareProcessForFileOutput();
    ov::PrepareConsoleForUtf8();
    // Output goes through this buffer so that env.outputFailure can later ask it why a write
    // failed.
    ov::FileOutputBuffer standardOutput(stdout);
    std::ostream out(&standardOutput);
    try {
        const std::vector<std::string> args = ov::ProgramArguments(argc, argv);
        // RunCli takes argv-style pointers, so args keeps the texts alive and the list ends with a
        // null as argv does.
        std::vector<const char*> pointers;
        for (const std::string& arg : args)
            pointers.push_back(arg.c_str());
        pointers.push_back(nullptr);
        ov::CliEnvironment env = ov::SystemCliEnvironment();
        env.outputFailure = [&standardOutput] { return standardOutput.Failure(); };
        return ov::RunCli(static_cast<int>(args.size()), pointers.data(), out, std::cerr, env);
    } catch (...) {
        // What was written before the failure is pushed out before the failure is reported.
        out.flush();
        return ov::ReportEscapedFailure(std::current_exception(), std::cerr);
    }
}
