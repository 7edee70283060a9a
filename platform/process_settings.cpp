/*
 * Makes process-wide settings for file output: SIGXFSZ ignored on POSIX, interrupt cleanup
 * installed.
 */
#include "platform/process_settings.h"

#include "platform/safe_file.h"

#include <csignal>

namespace ov {

void PrepareProcessForFileOutput()
{
#ifndef _WIN32
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    RemoveTemporaryFilesOnInterrupt();
}

} // namespace ov
