// Whether a named locale can be loaded, for tests that skip when it cannot.
#pragma once

#include <locale.h>

inline bool LocaleInstalled(const char* name)
{
    const locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return false;
    freelocale(locale);
    return true;
}
