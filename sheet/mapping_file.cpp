/*
 * Reads and writes the JSON mapping file. Texts are turned into Windows-1252 on reading to compare
 * with sheet headers, and back into UTF-8 on writing. ordered_json keeps the keys in the order
 * they are inserted, so columns are written in sheet order.
 */
#include "sheet/mapping_file.h"

#include "platform/os_calls.h"
#include "schema/schema.h"
#include "sheet/text_encoding.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace ov {

namespace {

using Json = nlohmann::ordered_json;

// Throws naming the first character that has no Windows-1252 code.
std::string MappingText(const std::string& utf8, const std::string& path)
{
    std::string text;
    if (const auto bad = Utf8ToWindows1252(utf8, text))
        throw MappingFileError(path + ": the character " + bad->name + " has no place in Windows-1252");
    return text;
}

} // namespace

void ReadMappingFile(const std::string& path, MappingRequest& request)
{
    // The path is UTF-8, which a narrow path is not on Windows.
    std::ifstream in(PathOfText(path), std::ios::binary);
    if (!in)
        throw MappingFileError("cannot open the mapping file " + path);
    try {
        const Json mapping = Json::parse(in);
        // The file's form applies only when the request names none. A non-string "form" is
        // ignored.
        if (request.form.empty() && mapping.contains("form") && mapping["form"].is_string())
            request.form = MappingText(mapping["form"].get<std::string>(), path);
        // Only an explicit false changes the header flag. Any other value leaves it as it is.
        if (mapping.contains("header") && mapping["header"].is_boolean() && !mapping["header"].get<bool>())
            request.header = false;
        // at() throws when "columns" is missing, and get<int>() throws for a non-number. Both are
        // caught below.
        for (const auto& [key, value] : mapping.at("columns").items()) {
            const int position = value.is_null() ? 0 : value.get<int>();
            request.entries.push_back({MappingText(key, path), position});
        }
    } catch (const Json::exception& e) {
        throw MappingFileError(path + " is no mapping file: " + e.what());
    }
}

std::string MappingFileText(const ColumnMatch& match, bool header)
{
    Json j;
    j["form"] = std::string(FormNames[static_cast<std::size_t>(match.formIndex)]);
    j["header"] = header;
    Json columns = Json::object();
    for (const MatchedColumn& c : match.columns) {
        // The key is the header text when there is a header row and the text is non-empty,
        // otherwise the column letters.
        const std::string key = Windows1252ToUtf8(header && !c.header.empty() ? c.header : c.column);
        // Position 0 is written as null, which ReadMappingFile reads back as 0.
        columns[key] = c.position == 0 ? Json() : Json(c.position);
    }
    j["columns"] = columns;
    return j.dump(2) + '\n';
}

} // namespace ov
