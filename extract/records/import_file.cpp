/*
 * Builds the import file's path beside an extract and writes rows of values as comma text. The
 * path helpers split at the last folder separator, and ImportFilePath joins the folder part, the
 * reporting year, "DM_" and the file name. The comma text writers size their output by
 * CommaTextBound first, so WriteCommaText needs no bounds checks, and the appenders then cut the
 * string back to what was written.
 */
#include "extract/records/import_file.h"

#include "extract/records/internal/comma_text.h"
#include "schema/schema.h"

#include <algorithm>

namespace ov {

namespace {

bool IsFolderSeparator(char c)
{
#ifdef _WIN32
    // On Windows a ":" also splits, so "C:x.txt" gives the folder part "C:".
    return c == '\\' || c == ':' || c == '/';
#else
    return c == '/';
#endif
}

} // namespace

std::string_view FolderPart(std::string_view path)
{
    const auto it = std::find_if(path.rbegin(), path.rend(), IsFolderSeparator);
    // rend() - it counts the bytes up to and including the last separator: for "a/b.txt" that is
    // 2, giving "a/". With no separator, it is rend() and the count is 0.
    return path.substr(0, static_cast<size_t>(path.rend() - it));
}

std::string_view FileNamePart(std::string_view path)
{
    return path.substr(FolderPart(path).size());
}

std::string ImportFilePath(std::string_view extractFile)
{
    std::string path(FolderPart(extractFile));
    path += kReportingYear;
    path += "DM_";
    path += FileNamePart(extractFile);
    return path;
}

namespace {

template <class Values>
std::size_t CommaTextBoundOf(const Values& values)
{
    // One byte per value covers the commas. 2 * size + 2 covers a value whose every byte is a
    // doubled quote, plus its two enclosing quotes.
    std::size_t bound = values.size();
    for (const auto& v : values)
        bound += 2 * v.size() + 2;
    return bound;
}

template <class Values>
char* WriteCommaTextOf(char* out, const Values& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            *out++ = ',';
        out = WriteCommaValue(out, values[i]);
    }
    return out;
}

} // namespace

std::size_t CommaTextBound(const std::vector<std::string>& values)
{
    return CommaTextBoundOf(values);
}

std::size_t CommaTextBound(const std::vector<std::string_view>& values)
{
    return CommaTextBoundOf(values);
}

char* WriteCommaText(char* out, const std::vector<std::string>& values)
{
    return WriteCommaTextOf(out, values);
}

char* WriteCommaText(char* out, const std::vector<std::string_view>& values)
{
    return WriteCommaTextOf(out, values);
}

void AppendCommaText(std::string& line, const std::vector<std::string>& values)
{
    const std::size_t start = line.size();
    line.resize(start + CommaTextBound(values));
    char* const end = WriteCommaText(line.data() + start, values);
    // The string is sized to the bound before writing, then shrunk to the real end.
    line.resize(static_cast<std::size_t>(end - line.data()));
}

void AppendCommaText(std::string& line, const std::vector<std::string_view>& values)
{
    const std::size_t start = line.size();
    line.resize(start + CommaTextBound(values));
    char* const end = WriteCommaText(line.data() + start, values);
    line.resize(static_cast<std::size_t>(end - line.data()));
}

std::string CommaText(const std::vector<std::string>& values)
{
    std::string line;
    AppendCommaText(line, values);
    return line;
}

} // namespace ov
