/*
 * Tests the writing of comma text for import files. Each value writer, the plain one and the
 * padded ones on every mask version, is compared with a reference quoting rule. The check runs
 * over many lengths and trigger positions and also confirms that no byte past the allowed output
 * area changes. Further tests cover joining values into a line, naming the import file beside the
 * extract, adding a full stop for the error box, and the headline and instruction lines of
 * messages.
 */
#include "extract/records/internal/comma_text.h"
#include "extract/problems/extract_messages.h"
#include "extract/records/import_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The comma text of one value as its definition states it.
std::string ExpectedCommaValue(std::string_view v)
{
    // A value needs quotes when any byte is 32 or below, a quote or a comma. The unsigned compare
    // keeps high bytes such as 0xE9 unquoted.
    const bool quoted = std::any_of(v.begin(), v.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 32 || c == '"' || c == ',';
    });
    if (!quoted)
        return std::string(v);
    // Inside quotes each quote is doubled: SAY "HI" becomes "SAY ""HI""".
    std::string out = "\"";
    for (const char c : v) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Bytes 33 to 126 are kept as they are; every other byte, space included, becomes "\x" followed by
// its decimal code. This way spaces and control bytes are visible in traces.
std::string Shown(std::string_view v)
{
    std::string out;
    for (const char c : v) {
        const auto u = static_cast<unsigned char>(c);
        out += u >= 33 && u < 127 ? std::string(1, c) : "\\x" + std::to_string(u);
    }
    return out;
}

using CommaValueWriter = char* (*)(char*, std::string_view);

// `padded` is set for writers that may read past the value and write past their text, so the
// fixture must give them padding on both sides.
struct WriterCase {
    const char* name;
    CommaValueWriter write;
    bool padded; // reads and writes past the value
};

// The SSE2 entry is compiled only when the compiler targets SSE2. Elsewhere the table holds three
// writers.
const WriterCase kCommaValueWriters[] = {
    {"WriteCommaValue", ov::WriteCommaValue, false},
    {"WritePaddedCommaValue", ov::WritePaddedCommaValue, true},
    {"padded by plain masks", ov::comma_text::WritePaddedCommaValueBy<ov::PlainMasks>, true},
#ifdef __SSE2__
    {"padded by SSE2 masks", ov::comma_text::WritePaddedCommaValueBy<ov::Sse2Masks>, true},
#endif
};

// A value alone in memory: exactly its bytes for a writer that must not read
// past them (so the sanitizer build catches it), else followed by the padding
// filled with `behind`; and an output area whose bytes past the room the
// writer may use are checked to be untouched.
class CommaValueFixture {
public:
    // in_ holds the value followed by padding_ copies of `behind`. out_ holds Room() bytes plus a
    // kGuard-byte guard, all filled with '#'.
    CommaValueFixture(std::string_view value, bool padded, char behind)
        : size_(value.size()), padding_(padded ? ov::kCommaValuePadding : 0),
          in_(std::make_unique<char[]>(size_ + padding_)),
          out_(std::make_unique<char[]>(Room() + kGuard))
    {
        std::copy(value.begin(), value.end(), in_.get());
        std::fill_n(in_.get() + size_, padding_, behind);
        std::fill_n(out_.get(), Room() + kGuard, '#');
    }
    std::string Write(CommaValueWriter write)
    {
        // The writer returns one past its last written byte, so the text written is the span from
        // out_ up to that pointer.
        const char* end = write(out_.get(), std::string_view(in_.get(), size_));
        return std::string(out_.get(), static_cast<std::size_t>(end - out_.get()));
    }
    bool GuardUntouched() const
    {
        return std::all_of(out_.get() + Room(), out_.get() + Room() + kGuard, [](char c) { return c == '#'; });
    }

private:
    static constexpr std::size_t kGuard = 16;
    // The worst case is a value made only of quotes: each quote is doubled and two enclosing
    // quotes are added. For example, 3 quotes need 3×2 + 2 = 8 bytes. Padded writers also get
    // padding_ bytes past that.
    std::size_t Room() const { return 2 * size_ + 2 + padding_; }
    std::size_t size_;
    std::size_t padding_;
    std::unique_ptr<char[]> in_;
    std::unique_ptr<char[]> out_;
};

// Lengths 0 to 40 cross the 8-, 16- and 32-byte blocks; each quote trigger
// (and each character beside the triggers) at every position, with high
// characters, never quoted, in between; behind the value padding that would
// quote it, or not, if it were read as part of it.
TEST(ImportFile, EachWayOfWritingAValueGivesItsCommaText)
{
    // The marks are bytes that force quotes (NUL, 0x1F, space, quote, comma), their unquoted
    // neighbours ('!', '#', 0x7F), and high bytes.
    const char marks[] = {'\0', '\x1f', ' ', '"', ',', '!', '#', '\x7f', '\x80', '\xA0', '\xFF'};
    for (const WriterCase& w : kCommaValueWriters) {
        for (std::size_t n = 0; n <= 40; ++n) {
            std::string base;
            for (std::size_t i = 0; i < n; ++i)
                base += i % 5 == 4 ? '\xE9' : static_cast<char>('A' + i % 26);
            std::vector<std::string> values{base};
            for (std::size_t at = 0; at < n; ++at)
                for (const char mark : marks) {
                    std::string v = base;
                    v[at] = mark;
                    values.push_back(v);
                }
            // This value starts and ends with a quote around base's tail. It keeps length n, must
            // be quoted, and has both end quotes doubled.
            if (n >= 2)
                values.push_back('"' + base.substr(2) + '"');
            for (const std::string& v : values)
                for (const char behind : {'"', 'A', '\0'}) {
                    SCOPED_TRACE(std::string(w.name) + ": \"" + Shown(v) + "\" with \"" + Shown({&behind, 1})
                                 + "\" behind");
                    CommaValueFixture fixture(v, w.padded, behind);
                    ASSERT_EQ(fixture.Write(w.write), ExpectedCommaValue(v));
                    ASSERT_TRUE(fixture.GuardUntouched());
                }
        }
    }
}

// AppendCommaText must add the line after what the string already holds, leaving "KEEP" in front.
TEST(ImportFile, CommaTextQuotesOnlyWhatNeedsIt)
{
    struct Case {
        std::vector<std::string> values;
        std::string line;
    };
    // Values are joined by commas with none after the last, so three empty values give ",," and no
    // values give an empty line.
    const Case cases[] = {
        {{"PAYEE ONE", "07", "", "950.50"}, "\"PAYEE ONE\",07,,950.50"},
        {{"SUITE 5, FLOOR 2"}, "\"SUITE 5, FLOOR 2\""},
        {{"SAY \"HI\""}, "\"SAY \"\"HI\"\"\""},
        {{"\"\"\"\""}, "\"\"\"\"\"\"\"\"\"\""},
        {{"A\tB"}, "\"A\tB\""},
        {{std::string("A\0B", 3)}, std::string("\"A\0B\"", 5)},
        {{"\x01"}, "\"\x01\""},
        {{"!"}, "!"}, // code 33 needs no quotes
        {{"M\xFCLLER", "\xA0\xFF"}, "M\xFCLLER,\xA0\xFF"},
        {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
        {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,"}, "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,\""},
        {{"", "", ""}, ",,"},
        {{"X", ""}, "X,"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("expected line: " + c.line);
        EXPECT_EQ(ov::CommaText(c.values), c.line);
        std::string appended = "KEEP";
        ov::AppendCommaText(appended, c.values);
        EXPECT_EQ(appended, "KEEP" + c.line);
    }
}

// As the cases show, FolderPart keeps everything up to and including the last '/', or nothing when
// there is no '/'. ImportFilePath puts "2021DM_" before the remaining name. The dot in "/a.b/"
// shows the folder is not cut at a dot. The last check confirms the import file lands in the
// extract's folder.
TEST(ImportFile, NameIsPrefixedInTheExtractsFolder)
{
    struct Case {
        const char* extract;
        const char* folder;
        const char* importFile;
    };
    const Case cases[] = {
        {"/data/nec.txt", "/data/", "/data/2021DM_nec.txt"},
        {"/Exports/W2 Jan.TXT", "/Exports/", "/Exports/2021DM_W2 Jan.TXT"},
        {"nec.txt", "", "2021DM_nec.txt"},
        {"rel/dir/x", "rel/dir/", "rel/dir/2021DM_x"},
        {"/a.b/c", "/a.b/", "/a.b/2021DM_c"},
        {"/", "/", "/2021DM_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extract);
        EXPECT_EQ(ov::FolderPart(c.extract), c.folder);
        EXPECT_EQ(ov::ImportFilePath(c.extract), c.importFile);
        EXPECT_EQ(ov::FolderPart(c.importFile), c.folder);
    }
}

// In these cases a full stop is added exactly when the last byte's code is above that of '.'. That
// holds for '/', ':', '?', '\', letters, digits and high bytes such as 0xE9. It is not added after
// '.', space, LF, quote, comma, '-' or ')', and an empty message stays empty.
TEST(ErrorBox, AddsAFullStopBehindCharactersAboveIt)
{
    struct Case {
        std::string message;
        std::string shown;
    };
    const Case cases[] = {
        {"EXTRACT = /x/nec", "EXTRACT = /x/nec."},
        {"EXTRACT = /x/nec.txt1", "EXTRACT = /x/nec.txt1."},
        {"Usage:", "Usage:."},
        {"Really?", "Really?."},
        {"C:\\", "C:\\."},
        {"Done.", "Done."},
        {"blank ", "blank "},
        {"line\r\n", "line\r\n"},
        {"\"quoted\"", "\"quoted\""},
        {"comma,", "comma,"},
        {"dash-", "dash-"},
        {"(paren)", "(paren)"},
        {"/", "/."},
        {"\xE9", "\xE9."},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ov::ErrorBoxText(c.message), c.shown);
    }
}

// The headline is the first line of a multi-line message that names a failure. A value-rejection
// message has an empty headline, and a one-line message is its own headline.
TEST(Messages, TheHeadlineIsTheFirstLineOfAMessageThatSaysWhatFailed)
{
    const struct {
        const char* what;
        std::string message;
        std::string headline;
    } cases[] = {
        {"KEY count", ov::KeyChecksumMessage("/data/nec.txt"), "KEY segment checksum error."},
        {"end marker", ov::EndDataNotFoundMessage("/data/nec.txt"), "{END DATA} not found."},
        {"unknown form", ov::FormNotFoundMessage("1099-NECK", "/data/nec.txt"), "FORM 1099-NECK not found."},
        {"rejected value", ov::BadValueMessage("/data/nec.txt", 2, 3, "Label", "to an invalid name ", "x"), ""},
        {"one line", "Stream write error", "Stream write error"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ov::MessageHeadline(c.message), c.headline);
    }
}

// Only some of the 16 lines are checked. Together they show the extract and import file given by
// name alone, the folder given with its trailing '/', and the form quoted.
TEST(Messages, InstructionsNameTheFilesAndTheForm)
{
    const auto lines = ov::InstructionsMessageLines("/data/nec.txt", "/data/2021DM_nec.txt", "1099-NEC");
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "Data Extract \"nec.txt\" has been saved as");
    EXPECT_EQ(lines[2], "FILE:  2021DM_nec.txt");
    EXPECT_EQ(lines[3], "FOLDER:  /data/");
    EXPECT_EQ(lines[12], "- Select Form \"1099-NEC\" from the \"Forms\" menu.");
    EXPECT_EQ(lines[15], "- Click the \"Open\" button.");
}

} // namespace
