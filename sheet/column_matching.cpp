/*
 * Decides which field of a form each sheet column supplies. MatchColumns takes the form the
 * request names, or guesses it by ranking every offered form on how many header texts match its
 * field labels, and then builds one MatchedColumn per column, filling gaps so that columns[i] is
 * column i. Mapping entries are applied over the header matches, headed columns that end up
 * supplying nothing are listed with their nearest labels, and a final check requires each field to
 * come from one column at most. Headers and labels are always compared through MatchKey.
 */
#include "sheet/column_matching.h"

#include "checks/ascii.h"
#include "checks/edit_distance.h"
#include "schema/schema.h"

#include <algorithm>
#include <map>

namespace ov {

namespace {

// The most labels suggested for one ignored column.
constexpr std::size_t kNearestLabels = 3;

// The form's field labels in field order, so the label at index i is field position i + 1.
std::vector<std::string> Labels(int formIndex)
{
    std::vector<std::string> descriptors;
    GetFormFields(static_cast<unsigned char>(formIndex), descriptors);
    std::vector<std::string> labels;
    labels.reserve(descriptors.size());
    for (const std::string& d : descriptors)
        labels.emplace_back(SplitDescriptor(d).label);
    return labels;
}

// The position (from 1) of the label whose key equals `key`, or 0.
int LabelPosition(const std::vector<std::string>& labels, const std::string& key)
{
    // A header of only blanks or punctuation has an empty key and matches nothing, even a label
    // whose key is also empty.
    if (key.empty())
        return 0;
    // When two labels share a key, the first one wins.
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (MatchKey(labels[i]) == key)
            return static_cast<int>(i) + 1;
    return 0;
}

// Cells are counted, not distinct labels: two headers with the same key both count.
int CountMatches(const SheetRow& header, int formIndex)
{
    const std::vector<std::string> labels = Labels(formIndex);
    int matches = 0;
    for (const SheetCell& cell : header.cells)
        matches += LabelPosition(labels, MatchKey(cell.text)) != 0 ? 1 : 0;
    return matches;
}

// Throws when no form matches any header, or when several forms share the best count, naming them
// all (for example, two forms that each match 5 headers).
int GuessForm(const SheetRow& header)
{
    const std::vector<FormRank> ranks = RankFormsByHeader(header);
    const int best = ranks.empty() ? 0 : ranks.front().matches;
    if (best == 0)
        throw SheetError(header.number, "", "no header matches a field label of any form; name the form");
    std::string names;
    std::size_t tied = 0;
    // The ranks are stably sorted with the most matches first, so the tied forms are a prefix of
    // the list.
    for (; tied < ranks.size() && ranks[tied].matches == best; ++tied)
        names += (names.empty() ? "" : ", ") + std::string(FormNames[static_cast<std::size_t>(ranks[tied].formIndex)]);
    if (tied > 1)
        throw SheetError(header.number, "", "the headers match " + std::to_string(best) + " labels of each of "
                                                + names + "; name the form");
    return ranks.front().formIndex;
}

// True when the characters of `part` stand in `whole` in their order
// ("federalwithheld" in "federalincometaxwithheld").
bool IsSubsequence(std::string_view part, std::string_view whole)
{
    // Greedy: each character of `part` takes its earliest match, so "abc" in "axbyc" ends with at
    // = 3 and is true.
    std::size_t at = 0;
    for (const char c : whole)
        if (at < part.size() && part[at] == c)
            ++at;
    return at == part.size();
}

// Keeps up to kNearestLabels labels in order of edit distance, ties in label order. A label
// qualifies within max(2, key size / 3) edits, which is 4 for a 12-character key, or when one key
// is a subsequence of the other.
std::vector<std::string> NearestLabels(const std::vector<std::string>& labels, const std::string& key)
{
    std::vector<std::pair<std::size_t, std::size_t>> distances; // distance, label
    for (std::size_t i = 0; i < labels.size(); ++i)
        distances.emplace_back(EditDistance(key, MatchKey(labels[i])), i);
    std::stable_sort(distances.begin(), distances.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> nearest;
    for (const auto& [distance, label] : distances) {
        const std::string labelKey = MatchKey(labels[label]);
        // The 4-character floor keeps a short key such as "id" from counting as contained in most
        // longer labels.
        const bool contained = labelKey.size() >= 4 && key.size() >= 4
                               && (IsSubsequence(labelKey, key) || IsSubsequence(key, labelKey));
        if ((distance <= std::max<std::size_t>(2, key.size() / 3) || contained) && nearest.size() < kNearestLabels)
            nearest.push_back(labels[label]);
    }
    return nearest;
}

// Applies one mapping entry to the column it names; throws when it names none.
void ApplyEntry(const MappingEntry& entry, std::vector<MatchedColumn>& columns, std::size_t fieldCount,
                std::uint64_t headerRow)
{
    // The bound is inclusive: position fieldCount is the last field, and 0 is allowed and leaves
    // the column out.
    if (entry.position < 0 || static_cast<std::size_t>(entry.position) > fieldCount)
        throw SheetError(headerRow, "", "the mapping gives \"" + entry.column + "\" the position "
                                            + std::to_string(entry.position) + ", outside the form (1 to "
                                            + std::to_string(fieldCount) + ", or 0 to leave it out)");
    // Header texts are tried first. An empty header never matches, so without a header row only
    // column letters can name a column.
    auto named = std::find_if(columns.begin(), columns.end(),
                              [&](const MatchedColumn& c) { return !c.header.empty() && c.header == entry.column; });
    if (named == columns.end()) {
        // Letters beyond the sheet's last column add empty columns up to that one. Indexing by
        // `index` relies on columns[i] being column i.
        const long index = ColumnIndex(entry.column);
        if (index < 0)
            throw SheetError(headerRow, "", "the mapping names the column \"" + entry.column
                                                + "\", which is neither a header of the sheet nor column letters");
        while (columns.size() <= static_cast<std::size_t>(index))
            columns.push_back({ColumnLetters(columns.size()), "", 0, false});
        named = columns.begin() + index;
    }
    // The mapping overrides the header match. fromMapping keeps a column mapped to 0 off the
    // ignored list.
    named->position = entry.position;
    named->fromMapping = true;
}

// Throws on the second column claiming a position, naming both columns, or when every position is
// 0. Every position is 1 to labels.size(), from LabelPosition or as checked by ApplyEntry, so the
// label lookup stays in range.
void CheckEachFieldOnce(const ColumnMatch& match, const std::vector<std::string>& labels, std::uint64_t headerRow)
{
    std::map<int, const MatchedColumn*> seen;
    bool any = false;
    for (const MatchedColumn& c : match.columns) {
        if (c.position == 0)
            continue;
        any = true;
        const auto [at, fresh] = seen.emplace(c.position, &c);
        if (!fresh)
            throw SheetError(headerRow, c.column, "the columns " + at->second->column + " and " + c.column
                                                      + " both supply the field \""
                                                      + labels[static_cast<std::size_t>(c.position - 1)] + "\" (field "
                                                      + std::to_string(c.position) + ")");
    }
    if (!any)
        throw SheetError(headerRow, "", "no column supplies a field of " + std::string(FormNames[static_cast<std::size_t>(match.formIndex)]));
}

} // namespace

// Works byte by byte: "Employee's SSN #1" gives "employeesssn1". Bytes from 0x80 up are kept
// unfolded, so accented Windows-1252 letters keep their case.
std::string MatchKey(std::string_view text)
{
    std::string key;
    for (const char c : text) {
        if (IsAsciiLetter(c))
            key += static_cast<char>(IsAsciiLower(c) ? c : c - 'A' + 'a');
        else if (IsAsciiDigit(c) || static_cast<unsigned char>(c) >= 0x80)
            key += c;
    }
    return key;
}

// Covers the forms from kFirstOfferedForm onwards. The stable sort keeps catalogue order among
// forms with equal counts.
std::vector<FormRank> RankFormsByHeader(const SheetRow& header)
{
    std::vector<FormRank> ranks;
    ranks.reserve(static_cast<std::size_t>(kFormNameCount - kFirstOfferedForm));
    for (int i = kFirstOfferedForm; i < kFormNameCount; ++i)
        ranks.push_back({i, CountMatches(header, i)});
    std::stable_sort(ranks.begin(), ranks.end(), [](const FormRank& a, const FormRank& b) { return a.matches > b.matches; });
    return ranks;
}

int FindOfferedForm(std::string_view title)
{
    for (int i = kFirstOfferedForm; i < kFormNameCount; ++i)
        if (EqualsIgnoringCase(title, FormNames[static_cast<std::size_t>(i)]))
            return i;
    return -1;
}

ColumnMatch MatchColumns(const SheetRow& header, const MappingRequest& request)
{
    ColumnMatch match;
    if (!request.form.empty()) {
        // A named form is resolved before the header flag is looked at, so a named form works
        // without a header row.
        match.formIndex = FindOfferedForm(request.form);
        if (match.formIndex < 0)
            throw SheetError(0, "", "there is no form \"" + request.form + "\"; `ovdm forms` lists them");
    } else if (!request.header) {
        throw SheetError(0, "", "without a header row the form cannot be guessed; name the form");
    } else {
        match.formIndex = GuessForm(header);
        match.formGuessed = true;
    }
    const std::vector<std::string> labels = Labels(match.formIndex);
    for (const SheetCell& cell : header.cells) {
        const long index = ColumnIndex(cell.column);
        // Pads with empty columns up to the cell's index, so columns[i] stays column i where XLSX
        // rows leave out empty cells.
        while (index >= 0 && match.columns.size() < static_cast<std::size_t>(index))
            match.columns.push_back({ColumnLetters(match.columns.size()), "", 0, false});
        // Without a header row the first row is data: its text is dropped and only its letters
        // remain.
        MatchedColumn column{cell.column, request.header ? cell.text : "", 0, false};
        if (request.header)
            column.position = LabelPosition(labels, MatchKey(cell.text));
        match.columns.push_back(column);
    }
    // Entries are applied in order, so a later entry for the same column overwrites an earlier
    // one.
    for (const MappingEntry& entry : request.entries)
        ApplyEntry(entry, match.columns, labels.size(), header.number);
    for (const MatchedColumn& c : match.columns)
        if (c.position == 0 && !c.header.empty() && !c.fromMapping)
            match.ignored.push_back({c.column, c.header, NearestLabels(labels, MatchKey(c.header))});
    // Runs after the mapping, so entries can settle two headers that matched the same field.
    CheckEachFieldOnce(match, labels, header.number);
    return match;
}

} // namespace ov
