/*
 * Checks how a sheet's header row becomes field positions of a form. MatchKey reduces header texts
 * and labels to comparable keys, and RankFormsByHeader orders the offered forms by how many
 * headers match their labels. MatchColumns takes the requested form or the top rank and applies
 * mapping entries by header text or column letter. It reports each column's position, with 0 for
 * an unused column. Conflicts and unmet requests raise SheetError, and the fault tests compare the
 * opening of its message.
 */
#include "sheet/column_matching.h"

#include "schema/schema.h"

#include <gtest/gtest.h>

namespace {

// Builds row 1 as text cells lettered A, B, C in order, the shape MatchColumns and
// RankFormsByHeader read headers from.
ov::SheetRow Header(const std::vector<std::string>& texts)
{
    ov::SheetRow row;
    row.number = 1;
    for (std::size_t i = 0; i < texts.size(); ++i)
        row.cells.push_back({ov::ColumnLetters(i), texts[i], ov::CellKind::Text});
    return row;
}

// "A=21 B=0 ..." of the matched positions.
std::string Positions(const ov::ColumnMatch& match)
{
    std::string s;
    for (const auto& c : match.columns)
        s += (s.empty() ? "" : " ") + c.column + "=" + std::to_string(c.position);
    return s;
}

TEST(MatchKey, CaseBlanksPunctuationAndUnderscoresIgnored)
{
    struct Case {
        const char* text;
        const char* key;
    };
    // Letters are lowered and blanks, punctuation and underscores dropped while digits stay, so
    // "Box 12a code" gives "box12acode"; a byte above 127 passes through unchanged.
    const Case cases[] = {
        {"Federal withheld", "federalwithheld"}, {"FEDERAL_WITHHELD", "federalwithheld"},
        {"federal withheld:", "federalwithheld"}, {"  Federal-Withheld ", "federalwithheld"},
        {"Box 12a code", "box12acode"}, {"M\xFCller", "m\xFCller"}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ov::MatchKey(c.text), c.key);
    }
}

TEST(MatchColumns, HeadersToLabels)
{
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        ov::MappingRequest request;
        const char* form;
        const char* positions;
        std::size_t ignored;
    };
    // Per these cases, W-2 position 19 is the SSN, 20 wages, 21 federal withheld and 25 medicare
    // tax. An empty form name has the form guessed from the headers. A mapping entry of 0 drops a
    // column without counting it as ignored. Without a header only column letters are mapped.
    const std::vector<Case> cases = {
        {"W-2 by its labels", {"Social security number", "FEDERAL_WITHHELD", "wages:", "Notes"}, {"W-2", {}, true},
         "W-2", "A=19 B=21 C=20 D=0", 1},
        {"form guessed", {"Social security number", "Federal withheld", "Wages", "Medicare tax"}, {"", {}, true}, "W-2",
         "A=19 B=21 C=20 D=25", 0},
        {"mapping names a header", {"SSN", "Wages"}, {"W-2", {{"SSN", 19}}, true}, "W-2", "A=19 B=20", 0},
        {"mapping by letter overrides the header", {"Wages", "Federal withheld"}, {"W-2", {{"A", 0}, {"B", 20}}, true},
         "W-2", "A=0 B=20", 0},
        {"no header: letters only", {"123456789", "100.00"}, {"W-2", {{"A", 19}, {"B", 20}}, false}, "W-2",
         "A=19 B=20", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ov::ColumnMatch match = ov::MatchColumns(Header(c.headers), c.request);
        EXPECT_EQ(ov::FormNames[static_cast<std::size_t>(match.formIndex)], c.form);
        EXPECT_EQ(match.formGuessed, c.request.form.empty());
        EXPECT_EQ(Positions(match), c.positions);
        EXPECT_EQ(match.ignored.size(), c.ignored);
    }
}

TEST(MatchColumns, AnIgnoredColumnNamesTheNearestLabels)
{
    // Neither "Federal income tax withheld" nor "Wagse" has a label's exact key, so both are
    // ignored. Each ignored entry names the labels nearest its text, here "Federal withheld" and
    // "Wages".
    const ov::ColumnMatch match = ov::MatchColumns(Header({"Federal income tax withheld", "Wagse", "Wages"}), {"W-2", {}, true});
    ASSERT_EQ(match.ignored.size(), 2U);
    EXPECT_EQ(match.ignored[0].column, "A");
    EXPECT_EQ(match.ignored[1].nearestLabels.at(0), "Wages");
    ASSERT_FALSE(match.ignored[0].nearestLabels.empty());
    EXPECT_EQ(match.ignored[0].nearestLabels[0], "Federal withheld");
    EXPECT_EQ(Positions(match), "A=0 B=0 C=20"); // "Wagse" is no label; only the exact key matches
}

// "W-2=4 W-2C=2" of the first `n` ranks.
std::string FirstRanks(const std::vector<ov::FormRank>& ranks, std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n && i < ranks.size(); ++i)
        s += (s.empty() ? "" : " ") + std::string(ov::FormNames[static_cast<std::size_t>(ranks[i].formIndex)]) + "="
             + std::to_string(ranks[i].matches);
    return s;
}

TEST(RankFormsByHeader, MostMatchesFirstThenCatalogueOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        std::size_t shown;
        const char* first;
    };
    // The full list of offered forms comes back. With no match its order is the catalogue's,
    // starting 1094, 1095-B, 1095-B CI. 1099-INT and 1099-OID each match three headers and keep
    // catalogue order (19 before 24), ahead of 1099-DIV with one.
    const std::vector<Case> cases = {
        {"W-2 headers", {"Social security number", "Wages", "Federal withheld", "Medicare tax", "Notes"}, 1, "W-2=4"},
        {"a header twice counts twice", {"Wages", "WAGES"}, 1, "W-2=2"},
        {"nothing matches: catalogue order", {"Foo", "Bar"}, 3, "1094=0 1095-B=0 1095-B CI=0"},
        {"empty row", {}, 1, "1094=0"},
        {"a tie: catalogue order, then the rest", {"Bond premium", "Market discount", "Investment expenses"}, 3,
         "1099-INT=3 1099-OID=3 1099-DIV=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ov::FormRank> ranks = ov::RankFormsByHeader(Header(c.headers));
        EXPECT_EQ(FirstRanks(ranks, c.shown), c.first);
        ASSERT_EQ(ranks.size(), static_cast<std::size_t>(ov::kOfferedFormCount));
        // Checks the ordering over the whole list: matches must not rise, and equal matches go by
        // ascending form index.
        for (std::size_t i = 1; i < ranks.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GE(ranks[i - 1].matches, ranks[i].matches);
            if (ranks[i - 1].matches == ranks[i].matches) {
                EXPECT_LT(ranks[i - 1].formIndex, ranks[i].formIndex);
            }
        }
    }
}

// The guess is the first rank: a tie among the first ranks is the tie the
// match reports, naming those forms in the same order.
TEST(RankFormsByHeader, TheGuessTakesTheFirstAndATieNamesTheTiedRanks)
{
    const std::vector<std::vector<std::string>> headers = {
        {"Social security number", "Wages", "Medicare tax"},
        {"Name line 1"},
        {"Bond premium", "Investment expenses"},
    };
    for (const auto& h : headers) {
        SCOPED_TRACE(h.front() + " and " + std::to_string(h.size() - 1) + " more");
        const std::vector<ov::FormRank> ranks = ov::RankFormsByHeader(Header(h));
        std::string tied;
        std::size_t n = 0;
        // n counts the ranks level with the first, and tied joins their titles with ", " in rank
        // order, the form the error message must use.
        for (; n < ranks.size() && ranks[n].matches == ranks.front().matches; ++n)
            tied += (tied.empty() ? "" : ", ") + std::string(ov::FormNames[static_cast<std::size_t>(ranks[n].formIndex)]);
        // Either outcome passes, but it must agree with the ranks: a result only with a single top
        // rank, taking that form, and a SheetError only with a tie.
        try {
            const ov::ColumnMatch match = ov::MatchColumns(Header(h), {"", {}, true});
            EXPECT_EQ(n, 1U) << "no tie reported among " << tied;
            EXPECT_EQ(match.formIndex, ranks.front().formIndex);
        } catch (const ov::SheetError& e) {
            EXPECT_GT(n, 1U) << e.what();
            EXPECT_NE(std::string(e.what()).find("of each of " + tied + "; name the form"), std::string::npos)
                << e.what();
        }
    }
}

TEST(MatchColumns, Faults)
{
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        ov::MappingRequest request;
        const char* reason;
    };
    // Each call must throw a SheetError whose message starts with the reason. W-2 has 63 fields,
    // so position 64 lies outside. "Wages" and "WAGES" share one key and so supply the same field.
    // "Salary 2" is neither a header nor a column letter.
    const std::vector<Case> cases = {
        {"field twice", {"Wages", "WAGES"}, {"W-2", {}, true}, "the columns A and B both supply the field \"Wages\""},
        {"no form matches", {"Foo", "Bar"}, {"", {}, true}, "no header matches a field label of any form"},
        {"tie", {"Name line 1"}, {"", {}, true}, "the headers match 1 labels of each of "},
        {"unknown form", {"Wages"}, {"W-3", {}, true}, "there is no form \"W-3\""},
        {"no field", {"Foo"}, {"W-2", {}, true}, "no column supplies a field of W-2"},
        {"position outside", {"Wages"}, {"W-2", {{"A", 64}}, true}, "the mapping gives \"A\" the position 64"},
        {"column unknown", {"Wages"}, {"W-2", {{"Salary 2", 20}}, true}, "the mapping names the column \"Salary 2\""},
        {"no header, no form", {"1"}, {"", {{"A", 1}}, false}, "without a header row the form cannot be guessed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)ov::MatchColumns(Header(c.headers), c.request);
            // Reached only when MatchColumns returns, which every one of these cases counts as a
            // failure.
            ADD_FAILURE() << "no fault";
        } catch (const ov::SheetError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.reason)) << e.what();
        }
    }
}

} // namespace
