#include "platform/regional_settings.h"

#include "checks/ascii.h"
#include "checks/value_checks.h"

#include <cstdlib>

#ifdef _WIN32
#include "platform/os_calls.h"

#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace ov {

namespace {

bool IsSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

bool IsDateLetter(char c)
{
    return c == 'd' || c == 'M' || c == 'y';
}

#ifndef _WIN32
// One loaded locale object, freed when it goes out of scope.
class LocaleObject {
public:
    LocaleObject(int categoryMask, const std::string& name)
        : locale_(newlocale(categoryMask, name.c_str(), static_cast<locale_t>(0)))
    {
    }
    ~LocaleObject()
    {
        if (loaded())
            freelocale(locale_);
    }
    LocaleObject(const LocaleObject&) = delete;
    LocaleObject& operator=(const LocaleObject&) = delete;

    [[nodiscard]] bool loaded() const { return locale_ != static_cast<locale_t>(0); }
    // The item copied, so it outlives the locale object.
    [[nodiscard]] std::string Item(nl_item item) const
    {
        const char* text = nl_langinfo_l(item, locale_);
        return text != nullptr ? std::string(text) : std::string();
    }

private:
    locale_t locale_;
};
#endif

} // namespace

std::string ResolveLocaleName(const char* lcAll, const char* category, const char* lang)
{
    if (IsSet(lcAll))
        return lcAll;
    if (IsSet(category))
        return category;
    if (IsSet(lang))
        return lang;
    return "C";
}

std::string DatePatternFromStrftime(std::string_view format)
{
    std::string pattern;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            if (!IsAsciiLetter(c))
                pattern += c;
            continue;
        }
        // Flags, a field width and the E or O modifier may stand between the
        // "%" and the conversion ("%-d", "%Ey").
        ++i;
        while (i < format.size() && (format[i] == '_' || format[i] == '-' || format[i] == '0' ||
                                     format[i] == '^' || format[i] == '#'))
            ++i;
        while (i < format.size() && IsAsciiDigit(format[i]))
            ++i;
        if (i < format.size() && (format[i] == 'E' || format[i] == 'O'))
            ++i;
        if (i >= format.size())
            break;
        switch (format[i]) {
        case 'd':
        case 'e':
            pattern += 'd';
            break;
        case 'm':
        case 'b':
        case 'B':
        case 'h':
            pattern += 'M';
            break;
        case 'y':
        case 'Y':
        case 'C':
        case 'G':
        case 'g':
            pattern += 'y';
            break;
        case 'D':
            pattern += "M/d/y";
            break;
        case 'F':
            pattern += "y-M-d";
            break;
        case '%':
            pattern += '%';
            break;
        default:
            break;
        }
    }
    return pattern;
}

char DateSeparatorFromPattern(std::string_view pattern)
{
    std::size_t i = 0;
    while (i < pattern.size() && !IsDateLetter(pattern[i]))
        ++i;
    while (i < pattern.size() && IsDateLetter(pattern[i]))
        ++i;
    while (i < pattern.size() && pattern[i] == ' ')
        ++i;
    // The readings take a single byte; a separator that is a blank, a letter or
    // part of a multi-byte character ("%Y年%m月") cannot serve, and "/" is the
    // one that dates are most often written with.
    if (i < pattern.size() && IsAsciiPunctuation(pattern[i]))
        return pattern[i];
    return '/';
}

std::string DatePatternFromPicture(std::string_view picture)
{
    std::string pattern;
    bool quoted = false;
    for (const char c : picture) {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && (IsDateLetter(c) || !IsAsciiLetter(c)))
            pattern += c;
    }
    return pattern;
}

RegionalSettings RegionalSettingsFrom(std::string_view decimalSeparator, std::string_view datePattern)
{
    RegionalSettings settings;
    // A separator of more than one byte cannot be matched byte by byte; "."
    // stays then.
    if (decimalSeparator.size() == 1 && IsAsciiPunctuation(decimalSeparator[0]))
        settings.decimalSeparator = decimalSeparator[0];
    if (!datePattern.empty()) {
        settings.dateSeparator = DateSeparatorFromPattern(datePattern);
        settings.dateOrder = DateOrderFromFormat(datePattern);
    }
    return settings;
}

#ifdef _WIN32

namespace {

// One item of the user's locale; empty when the system offers none.
std::string UserLocaleItem(LCTYPE item)
{
    wchar_t text[128] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, text, static_cast<int>(std::size(text))) == 0)
        return {};
    return Utf8FromWide(text);
}

} // namespace

RegionalSettings ReadRegionalSettings()
{
    return RegionalSettingsFrom(UserLocaleItem(LOCALE_SDECIMAL),
                                DatePatternFromPicture(UserLocaleItem(LOCALE_SSHORTDATE)));
}

#else

RegionalSettings ReadRegionalSettingsFor(const std::string& numericLocale, const std::string& timeLocale)
{
    const LocaleObject numeric(LC_NUMERIC_MASK, numericLocale);
    const LocaleObject time(LC_TIME_MASK, timeLocale);
    return RegionalSettingsFrom(numeric.loaded() ? numeric.Item(RADIXCHAR) : std::string(),
                                time.loaded() ? DatePatternFromStrftime(time.Item(D_FMT)) : std::string());
}

RegionalSettings ReadRegionalSettings()
{
    const char* lcAll = std::getenv("LC_ALL");
    const char* lang = std::getenv("LANG");
    return ReadRegionalSettingsFor(ResolveLocaleName(lcAll, std::getenv("LC_NUMERIC"), lang),
                                   ResolveLocaleName(lcAll, std::getenv("LC_TIME"), lang));
}

#endif

} // namespace ov
