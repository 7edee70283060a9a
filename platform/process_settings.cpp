#include "platform/process_settings.h"

#include <csignal>

namespace ov {

void PrepareProcessForFileOutput()
{
#ifndef _WIN32
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace ov
