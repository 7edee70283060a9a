/*
 * Checks the form catalogue and the type-code table of the schema against fixed expectations.
 * Titles and field lists are reached by catalogue index through Title and Fields, which wrap
 * FormNames and GetFormFields. Each descriptor is a one-character type code followed by its label,
 * and SplitDescriptor and FindTypeCode interpret that code. The tests pin titles, counts, spot
 * positions and a golden file line by line, then check rules across every list: unique labels, the
 * placement of TIN fields and which forms use each code. The tables at the end fix each code's
 * name, hint, default and error fragment.
 */
#include "schema/schema.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The title of a form index.
std::string_view Title(int formIndex)
{
    return ov::FormNames[static_cast<std::size_t>(formIndex)];
}

// Starts from an empty vector because GetFormFields appends behind whatever the list already
// holds, so the result is exactly the form's descriptors; an index without a list yields an empty
// vector.
std::vector<std::string> Fields(int formIndex)
{
    std::vector<std::string> list;
    ov::GetFormFields(static_cast<unsigned char>(formIndex), list);
    return list;
}

// --- Catalogue -----------------------------------------------------------------

struct CatalogueRow {
    int index;
    const char* title;
    size_t fieldCount; // 0: the title has no list
};

// One row per catalogue index 0 to 37, in index order. The first two titles have no field list,
// and the counts of the others add up to 1280, the number of lines the golden file must hold.
const CatalogueRow kCatalogue[] = {
    {0, "Clients", 0},     {1, "Sponsors", 0},   {2, "ALE Group", 6},   {3, "1094", 72},
    {4, "1095-B", 39},     {5, "1095-B CI", 22}, {6, "1095-C", 79},     {7, "1095-C CI", 22},
    {8, "1098", 41},       {9, "1098-C", 32},    {10, "1098-E", 19},    {11, "1098-F", 24},
    {12, "1098-T", 26},    {13, "1099-A", 23},   {14, "1099-B", 49},    {15, "1099-C", 26},
    {16, "1099-CAP", 21},  {17, "1099-DIV", 42}, {18, "1099-G", 32},    {19, "1099-INT", 38},
    {20, "1099-K", 44},    {21, "1099-LTC", 32}, {22, "1099-MISC", 40}, {23, "1099-NEC", 28},
    {24, "1099-OID", 36},  {25, "1099-PATR", 33}, {26, "1099-Q", 27},   {27, "1099-R", 48},
    {28, "1099-S", 26},    {29, "1099-SA", 24},  {30, "3921", 26},      {31, "3922", 25},
    {32, "5498", 41},      {33, "5498-ESA", 19}, {34, "5498-SA", 25},   {35, "W-2", 63},
    {36, "W-2C", 98},      {37, "W-2G", 32},
};

TEST(FormCatalogue, TitlesAndFieldCountsByIndex)
{
    // Checked first so the loop below covers every title in FormNames and no more.
    ASSERT_EQ(std::size(kCatalogue), ov::FormNames.size());
    size_t total = 0;
    for (const CatalogueRow& row : kCatalogue) {
        SCOPED_TRACE(testing::Message() << "form index " << row.index);
        EXPECT_EQ(Title(row.index), row.title);
        EXPECT_EQ(Fields(row.index).size(), row.fieldCount);
        total += Fields(row.index).size();
    }
    // The sum ties this table to MatchGoldenFile, which expects one golden line per descriptor.
    EXPECT_EQ(total, 1280u);
}

TEST(FormCatalogue, ComboStartsWith1094AndEndsWithW2G)
{
    // Offset 0 reaching "1094" (index 3) and offset 34 reaching "W-2G" (index 37) fix
    // kFirstOfferedForm at 3. So the 35 offered forms are indexes 3 to 37, leaving out Clients,
    // Sponsors and ALE Group.
    EXPECT_EQ(ov::FormNames[0 + ov::kFirstOfferedForm], "1094");
    EXPECT_EQ(ov::FormNames[34 + ov::kFirstOfferedForm], "W-2G");
    EXPECT_EQ(ov::kOfferedFormCount, 35);
}

TEST(FormCatalogue, IndexesWithoutListAppendNothing)
{
    // 0 and 1 are titles without a list, 38 and up lie past the catalogue, and 255 is the largest
    // unsigned char. In each case the list must come back untouched, so GetFormFields neither
    // clears it nor appends.
    for (int index : {0, 1, 38, 39, 100, 255}) {
        SCOPED_TRACE(testing::Message() << "form index " << index);
        std::vector<std::string> list = {"kept"};
        ov::GetFormFields(static_cast<unsigned char>(index), list);
        EXPECT_EQ(list, std::vector<std::string>{"kept"});
    }
}

TEST(FormCatalogue, AppendsBehindWhatTheListHolds)
{
    std::vector<std::string> list = {"kept"};
    // Index 2 is ALE Group: its six descriptors must land after the existing entry, which stays
    // first.
    ov::GetFormFields(2, list);
    const std::vector<std::string> expected = {"kept",         "$Client ID",    "$Name line 1",
                                               "$Name line 2", "nEmployer id",  "$Name control",
                                               "wAverage employee count"};
    EXPECT_EQ(list, expected);
}

TEST(FormCatalogue, FindFormIndex)
{
    struct Case {
        const char* title;
        int index;
    };
    // Matching is exact: a change of letter case, a leading or trailing blank, a doubled inner
    // blank, the empty string or a bare prefix such as "1099" each give -1.
    const Case cases[] = {
        {"W-2C", 36},      {"1095-B CI", 5},   {"1095-B  CI", -1}, {"Clients", 0},
        {"Sponsors", 1},   {"ALE Group", 2},   {"ALE GROUP", -1},  {"CLIENTS", -1},
        {"w-2c", -1},      {"1099-misc", -1},  {"1094", 3},        {"W-2G", 37},
        {" W-2C", -1},     {"W-2C ", -1},      {"W-2", 35},        {"", -1},
        {"1099", -1},      {"5498-SA", 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "title \"" << c.title << "\"");
        EXPECT_EQ(ov::FindFormIndex(c.title), c.index);
    }
    // Every title must find its own index, so two equal titles could not both pass this loop.
    for (int i = 0; i < ov::kFormNameCount; ++i) {
        SCOPED_TRACE(testing::Message() << "form index " << i);
        EXPECT_EQ(ov::FindFormIndex(Title(i)), i);
    }
}

// --- Field lists -----------------------------------------------------------------

struct PositionCase {
    int index;
    size_t position; // from 1
    const char* descriptor;
};

// Spot checks at fixed 1-based positions. The first character of each descriptor is its type code
// and the rest its label, so "cDEC payments" is a 'c' field labelled "DEC payments".
const PositionCase kPositions[] = {
    // ALE Group
    {2, 1, "$Client ID"}, {2, 2, "$Name line 1"}, {2, 3, "$Name line 2"},
    {2, 4, "nEmployer id"}, {2, 5, "$Name control"}, {2, 6, "wAverage employee count"},
    // 1094
    {3, 1, "$Client ID"}, {3, 8, "IAll 12 Months Column (a) (Yes)"},
    {3, 13, "IJAN Column (a) (Yes)"}, {3, 72, "IDEC Column (d)"},
    // 1095-B
    {4, 24, "IJAN-DEC coverage"}, {4, 36, "IDEC coverage"},
    // 1095-C
    {6, 25, "oJAN-DEC coverage code"}, {6, 29, "oJAN coverage code"},
    {6, 76, "$DEC applicable Zip code"}, {6, 77, "IDo not print indicator"},
    {6, 78, "$E-Mail address"}, {6, 79, "$Client ID"},
    // 1098, 1098-T, 1098-C
    {8, 11, "$Apartment number"}, {8, 14, "$Name control"},
    {12, 13, "IStudent TIN Indicator"}, {12, 14, "$Name control"},
    {9, 31, "IDo not print indicator"}, {9, 32, "$Client ID"},
    // 1099-B, 1099-DIV, 1099-C
    {14, 18, "IFATCA filing requirement indicator"}, {14, 23, "CProceeds"},
    {17, 17, "IFATCA filing requirement indicator"},
    {15, 22, "EEvent Code"}, {15, 23, "cFMV of property"},
    // 1099-K, 1099-LTC, 1099-NEC, 1099-R
    {20, 25, "cJAN payments"}, {20, 36, "cDEC payments"},
    {20, 37, "cFederal income tax withheld"},
    {21, 1, "$Policyholder's name line 1"}, {21, 13, "$Name control"},
    {21, 19, "nInsured's taxpayer ID"},
    {23, 17, "cNonemployee compensation"}, {23, 21, "cState 1 income"},
    {27, 15, "dDate of payment"}, {27, 33, "IFATCA filing requirement indicator"},
    // 5498, 5498-ESA
    {32, 29, "IBox 11 - RMD Indicator for 2022"}, {32, 33, "yBox 13b - Year"},
    {32, 38, "$Box 15b - Code"},
    {33, 15, "cBox 1 - Coverdell ESA contributions"}, {33, 16, "cBox 2 - Rollover contributions"},
    // W-2, W-2C, W-2G
    {35, 19, "nSocial security number"}, {35, 30, "$Box 12a code"}, {35, 61, "$Employee ID"},
    {36, 21, "IPrevious statutory employee indicator"},
    {36, 60, "ICorrected statutory employee indicator"},
    {36, 98, "cCorrected Local 2 income tax"},
    {37, 8, "IForeign address indicator"}, {37, 16, "gType of wager code (1-9)"},
    {37, 32, "$Client ID"},
};

TEST(FieldLists, DescriptorsAtNamedPositions)
{
    for (const PositionCase& c : kPositions) {
        SCOPED_TRACE(testing::Message() << Title(c.index) << " position " << c.position);
        const auto list = Fields(c.index);
        // Asserted before indexing so a list shorter than the position stops this case instead of
        // reading past the end; the position is 1-based, hence the minus one.
        ASSERT_GE(list.size(), c.position);
        EXPECT_EQ(list[c.position - 1], c.descriptor);
    }
}

TEST(FieldLists, CoveredIndividualFormsShareOneList)
{
    // 1095-B CI (index 5) and 1095-C CI (index 7) must yield equal lists, both of 22 descriptors.
    EXPECT_EQ(Fields(5), Fields(7));
}

// Every line of the golden file is "TITLE<TAB>position<TAB>descriptor", forms
// in index order from ALE Group to W-2G.
TEST(FieldLists, MatchGoldenFile)
{
    // OV_SCHEMA_DATA_DIR is a string literal joined to the file name at compile time; 1280 is the
    // catalogue total.
    const std::vector<std::string> expected = ReadLines(OV_SCHEMA_DATA_DIR "/fields.txt");
    ASSERT_EQ(expected.size(), 1280u);

    std::vector<std::string> actual;
    // Starts at 2 since indexes 0 and 1 have no list; i + 1 makes each position 1-based like the
    // golden lines.
    for (int index = 2; index < ov::kFormNameCount; ++index) {
        const auto list = Fields(index);
        for (size_t i = 0; i < list.size(); ++i) {
            actual.push_back(std::string(Title(index)) + '\t' + std::to_string(i + 1) +
                             '\t' + list[i]);
        }
    }
    ASSERT_EQ(actual.size(), expected.size());
    // Compared line by line so each failure names its golden line number instead of dumping both
    // vectors.
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "golden line " << i + 1;
    }
}

TEST(FieldLists, NoLabelTwiceWithinAForm)
{
    for (int index = 2; index < ov::kFormNameCount; ++index) {
        std::set<std::string> labels;
        for (const std::string& d : Fields(index)) {
            // The label is the descriptor without its type code, so two fields that differ only in
            // code, such as "$Name" and "cName", count as a repeat.
            EXPECT_TRUE(labels.insert(d.substr(1)).second)
                << Title(index) << ": label \"" << d.substr(1) << "\" repeats";
        }
    }
}

TEST(FieldLists, TinFieldsAtMostOnceAndTinTypeRightBeforeTin)
{
    for (int index = 2; index < ov::kFormNameCount; ++index) {
        SCOPED_TRACE(testing::Message() << Title(index));
        const auto list = Fields(index);
        std::map<char, std::vector<size_t>> at;
        // Maps each type code to the 0-based positions where it occurs. Codes a form lacks get an
        // empty vector through operator[], which passes the checks below.
        for (size_t i = 0; i < list.size(); ++i) at[list[i][0]].push_back(i);
        for (char code : {'T', 'N', 'n'}) {
            EXPECT_LE(at[code].size(), 1u) << "type " << code;
        }
        if (!at['T'].empty() && !at['N'].empty()) {
            // When a form has both, the 'T' (TIN type) field must sit directly before the 'N' (SSN
            // or EIN) field: a 'T' at position 9 requires the 'N' at 10.
            EXPECT_EQ(at['T'][0] + 1, at['N'][0]) << "\"T\" must stand right before \"N\"";
        }
    }
}

TEST(FieldLists, EveryDescriptorHasAKnownCodeAndALabel)
{
    for (int index = 2; index < ov::kFormNameCount; ++index) {
        for (const std::string& d : Fields(index)) {
            SCOPED_TRACE(testing::Message() << Title(index) << ": \"" << d << "\"");
            // At least two characters: one type code and a non-empty label.
            ASSERT_GE(d.size(), 2u);
            EXPECT_NE(ov::FindTypeCode(d[0]), nullptr);
        }
    }
}

// Which forms use each type code.
TEST(FieldLists, TypeCodesAreUsedByExactlyTheirForms)
{
    std::set<int> all, except, payers;
    // all is every form with a list (2 to 37). The helpers take their set by value, so each call
    // builds a new set and leaves all and payers unchanged.
    for (int i = 2; i <= 37; ++i) all.insert(i);
    for (int i = 8; i <= 34; ++i) payers.insert(i); // 1098 to 5498-SA
    auto without = [&](std::set<int> s, std::initializer_list<int> out) {
        for (int i : out) s.erase(i);
        return s;
    };
    auto with = [](std::set<int> s, std::initializer_list<int> in) {
        s.insert(in);
        return s;
    };
    // For example, 'N' is expected on 1098 through 5498-SA plus W-2C and W-2G, that is indexes 8
    // to 34 with 36 and 37.
    const std::map<char, std::set<int>> expected = {
        {'$', all},
        {'C', {14, 24, 26}},
        {'c', without(all, {2, 3, 4, 5, 7})},
        {'w', {2, 3, 8, 16, 20}},
        {'#', {8, 27, 30, 31}},
        {'I', without(all, {2})},
        {'D', {9, 11, 13, 15, 16, 28, 37}},
        {'d', {8, 9, 14, 21, 27, 30, 31, 32}},
        {'b', {4, 5, 7}},
        {'Y', {36}},
        {'y', {27, 32}},
        {'n', {2, 4, 5, 6, 7, 21, 35, 36}},
        {'N', with(payers, {36, 37})},
        {'T', with(payers, {37})},
        {'u', with(payers, {4, 6, 35})},
        {'O', {4}},
        {'o', {6}},
        {'h', {6}},
        {'p', {6}},
        {'g', {37}},
        {'E', {15}},
    };
    std::map<char, std::set<int>> used;
    for (int index = 2; index < ov::kFormNameCount; ++index) {
        for (const std::string& d : Fields(index)) used[d[0]].insert(index);
    }
    // operator[] on used inserts every expected code, so after this loop used holds the expected
    // codes plus any code no expectation names.
    for (const auto& [code, forms] : expected) {
        SCOPED_TRACE(testing::Message() << "type " << code);
        EXPECT_EQ(used[code], forms);
    }
    // Equal sizes then rule out a code that some form uses but the expected table lacks.
    EXPECT_EQ(used.size(), expected.size());
}

// --- Descriptors and type codes -------------------------------------------------------

TEST(SplitDescriptor, CodeIsTheFirstCharacterAlone)
{
    struct Case {
        std::string_view descriptor;
        char code;
        std::string_view label;
    };
    // A lone character gives code '\0' and an empty label, the same as an empty descriptor, so a
    // code counts only when a label follows it. Everything after the first character, digits and
    // '%' included, is label.
    const Case cases[] = {
        {"cCost or other basis", 'c', "Cost or other basis"},
        {"I98% Offer Method indicator", 'I', "98% Offer Method indicator"},
        {"$Foreign city, province, postal code", '$', "Foreign city, province, postal code"},
        {"CProceeds", 'C', "Proceeds"},
        {"NTaxpayer id", 'N', "Taxpayer id"},
        {"$X", '$', "X"},
        {"$", '\0', ""},
        {"", '\0', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "descriptor \"" << c.descriptor << "\"");
        const ov::FieldDescriptor split = ov::SplitDescriptor(c.descriptor);
        EXPECT_EQ(split.typeCode, c.code);
        EXPECT_EQ(split.label, c.label);
    }
}

// The texts of each code as the system shows them; what each rule does with
// a value is tested through the record builder.
struct TypeCodeCase {
    char code;
    const char* name;
    const char* hint;
    const char* defaultValue;
    const char* errorFragment;
};

// 21 codes, one row each. The two currency codes and '#' default to "0.00", 'w' to "0" and 'T' to
// "N/A"; the remaining defaults and some fragments are empty.
const TypeCodeCase kTypeCodeCases[] = {
    {'$', "text", "STRING DATA - No special formatting required", "", ""},
    {'C', "signed currency", "CURRENCY - Negative amounts reflect losses", "0.00", "to an invalid currency value "},
    {'c', "currency", "CURRENCY - Cannot be negative", "0.00", "to an invalid currency value "},
    {'w', "whole number", "WHOLE NUMBER (no decimals, no negative signs)", "0",
     "to an invalid whole number value "},
    {'#', "number", "FLOATING POINT NUMBER (can contain a decimal)", "0.00", "to an invalid floating point value "},
    {'I', "indicator", "INDICATOR: { Y, YES, T, TRUE, 1 }=TRUE, { N, NO, F, FALSE, 0 }=FALSE", "",
     "to an invalid indicator value "},
    {'D', "required date", "DATE - Required (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)", "",
     "to an invalid (required) date "},
    {'d', "date", "DATE - Not Required (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)", "", ""},
    {'b', "date of birth", "Date of Birth - (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)", "", ""},
    {'Y', "required year", "2-DIGIT (YY) OR 4-DIGIT YEAR (YYYY) - Required", "", "to an invalid (required) year "},
    {'y', "year", "2-DIGIT (YY) OR 4-DIGIT YEAR (YYYY) - Not Required", "", ""},
    {'n', "SSN", "SOCIAL SECURITY NUMBER - Enter as 9 digits or XXX-XX-XXXX", "", "to an invalid SSN "},
    {'N', "SSN or EIN", "TAXPAYER ID NUMBER - Enter as 9 digits, XX-XXXXXX, or XXX-XX-XXXX", "",
     "to an invalid TIN "},
    {'T', "TIN type",
     "TIN TYPE: { 1, EIN }=Employer ID, { 2, SSN }=Social Security, { Blank, N/A }=Not available", "N/A", ""},
    {'u', "delivery point", "USPS DELIVERY POINT - Enter as 2 digits (00-99)", "",
     "to an invalid USPS Delivery Point "},
    {'O', "origin code", "REQUIRED - Origin of Health Coverage Code (A-G)", "", ""},
    {'o', "offer code", "Offer of Coverage Code (1A - 1S)", "", ""},
    {'h', "safe harbor code", "Sec 4980H Safe Harbor Code (2A - 2I)", "", ""},
    {'p', "plan start month", "2-digit month (01-12), or 00 = No Plan", "", ""},
    {'g', "wager code", "1=Horses, 2=Dogs, 3=Jai-alai, 4=Lottery, 5=Keno, 6=Bingo, 7=Slots, 8=Poker, 9=Other", "",
     "to an invalid code "},
    {'E', "event code", "Identifiable Event Code -- Refer to Instructions for Form 1099-C", "", ""},
};

TEST(TypeCodes, NameHintDefaultAndFragmentOfEachCode)
{
    // Equal sizes plus a successful lookup for each of the 21 distinct codes leave no code in
    // TypeCodes untested.
    ASSERT_EQ(std::size(kTypeCodeCases), ov::TypeCodes.size());
    for (const TypeCodeCase& c : kTypeCodeCases) {
        SCOPED_TRACE(testing::Message() << "type " << c.code);
        const ov::TypeCodeInfo* info = ov::FindTypeCode(c.code);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->code, c.code);
        EXPECT_EQ(info->errorFragment, c.errorFragment);
        EXPECT_EQ(ov::TypeName(c.code), c.name);
        EXPECT_EQ(ov::TypeHint(c.code), c.hint);
        EXPECT_EQ(ov::TypeDefault(c.code), c.defaultValue);
    }
}

TEST(TypeCodes, LetterCaseIsSignificant)
{
    struct Case {
        char upper;
        char lower;
    };
    // Five codes have a twin that differs only in letter case. Each must resolve to itself, and
    // the two hints must differ, as the currency pair below shows.
    for (const Case c : {Case{'C', 'c'}, Case{'D', 'd'}, Case{'N', 'n'}, Case{'O', 'o'},
                         Case{'Y', 'y'}}) {
        SCOPED_TRACE(testing::Message() << c.upper << "/" << c.lower);
        ASSERT_NE(ov::FindTypeCode(c.upper), nullptr);
        ASSERT_NE(ov::FindTypeCode(c.lower), nullptr);
        EXPECT_EQ(ov::FindTypeCode(c.upper)->code, c.upper);
        EXPECT_EQ(ov::FindTypeCode(c.lower)->code, c.lower);
        EXPECT_NE(ov::TypeHint(c.upper), ov::TypeHint(c.lower));
    }
    EXPECT_EQ(ov::TypeHint('C'), "CURRENCY - Negative amounts reflect losses");
    EXPECT_EQ(ov::TypeHint('c'), "CURRENCY - Cannot be negative");
}

TEST(TypeCodes, UnknownCodesHaveNothing)
{
    // Folded-case twins of real codes among them: "e", "G", "i", "B", "W", "U".
    for (char code : {'e', 'G', 'i', 'B', 'W', 'U', 'x', 'P', 'H', 't', ' ', '\0', '%'}) {
        SCOPED_TRACE(testing::Message() << "code " << static_cast<int>(code));
        // Unknown codes, '\0' among them, yield a null entry and empty name, hint and default.
        EXPECT_EQ(ov::FindTypeCode(code), nullptr);
        EXPECT_EQ(ov::TypeHint(code), "");
        EXPECT_EQ(ov::TypeDefault(code), "");
        EXPECT_EQ(ov::TypeName(code), "");
    }
}

TEST(TypeCodes, EveryCodeHasItsOwnName)
{
    // Reports print the name beside the code; two codes with one name would
    // hide which rule applied.
    std::set<std::string_view> names;
    // Iterates TypeCodes itself, so a code added to the table is checked without changing this
    // test.
    for (const ov::TypeCodeInfo& info : ov::TypeCodes) {
        SCOPED_TRACE(testing::Message() << "type " << info.code);
        EXPECT_FALSE(ov::TypeName(info.code).empty());
        EXPECT_TRUE(names.insert(ov::TypeName(info.code)).second) << ov::TypeName(info.code);
    }
}

} // namespace
