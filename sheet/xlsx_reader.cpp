/*
 * Reads one worksheet of an XLSX workbook as a stream of rows. Workbook opens the zip and pushes
 * each part through expat into an XmlHandler, counting the expanded bytes of every part against
 * one limit. ReadXlsx first parses the workbook, relations, shared strings and styles parts, each
 * into its own handler, because WorksheetPart looks cells up in them while the worksheet streams.
 * WorksheetPart turns each cell into Windows-1252 text with a kind. As each row ends, it hands the
 * row to the caller's RowHandler if the row kept a cell, counting rows and blank rows in its
 * summary.
 */
#include "sheet/xlsx_reader.h"

#include "sheet/cell_values.h"
#include "sheet/text_encoding.h"

#include <expat.h>
#include <unzip.h>

#ifdef _WIN32
#include "platform/os_calls.h"
#endif

#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace ov {

namespace {

// Each read from the zip, and so each XML_Parse call, takes at most 64 KiB, which bounds the
// buffer whatever a part's size.
constexpr std::size_t kChunkBytes = std::size_t(1) << 16;

// The parser is made without namespace processing, so names arrive with their prefix; only the
// part after the last colon is compared, so "x:row" matches "row".
std::string_view LocalName(const char* name)
{
    const std::string_view s(name);
    const std::size_t colon = s.rfind(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

// The value of the attribute whose local name is `name`, or nullptr.
const char* Attribute(const char** attributes, std::string_view name)
{
    // Expat passes attributes as name and value pairs, ending in a null name.
    for (int i = 0; attributes[i] != nullptr; i += 2)
        if (LocalName(attributes[i]) == name)
            return attributes[i + 1];
    return nullptr;
}

// Receives the events of one XML part.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void Start(std::string_view name, const char** attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view /*text*/) {}
};

// A handler's failure stops the parser, which may still report what it had
// read (the end of an empty element): the callbacks pass nothing on after it.
struct ParseState {
    XmlHandler* handler;
    XML_Parser parser;
    std::exception_ptr failure;
};

// An exception must not cross expat's C frames, so each callback catches it, keeps it in the state
// and stops the parser; Parse rethrows it afterwards.
void OnStart(void* data, const char* name, const char** attributes)
{
    auto* state = static_cast<ParseState*>(data);
    if (state->failure)
        return;
    try {
        state->handler->Start(LocalName(name), attributes);
    } catch (...) {
        state->failure = std::current_exception();
        XML_StopParser(state->parser, XML_FALSE);
    }
}

void OnEnd(void* data, const char* name)
{
    auto* state = static_cast<ParseState*>(data);
    if (state->failure)
        return;
    try {
        state->handler->End(LocalName(name));
    } catch (...) {
        state->failure = std::current_exception();
        XML_StopParser(state->parser, XML_FALSE);
    }
}

void OnText(void* data, const char* text, int length)
{
    auto* state = static_cast<ParseState*>(data);
    if (state->failure)
        return;
    try {
        state->handler->Text(std::string_view(text, static_cast<std::size_t>(length)));
    } catch (...) {
        state->failure = std::current_exception();
        XML_StopParser(state->parser, XML_FALSE);
    }
}

struct ZipClose {
    void operator()(void* zip) const noexcept { unzClose(zip); }
};
struct ParserClose {
    void operator()(XML_ParserStruct* p) const noexcept { XML_ParserFree(p); }
};

// The zip of the workbook; every part read counts against the expanded limit.
class Workbook {
public:
    Workbook(const std::string& path, std::uint64_t maxExpanded) : maxExpanded_(maxExpanded)
    {
#ifdef _WIN32
        // The path is UTF-8; minizip's own fopen would take it in the ANSI
        // code page and miss a name with a letter outside ASCII.
        zlib_filefunc64_def files;
        fill_fopen64_filefunc(&files);
        files.zopen64_file = OpenUtf8Path;
        zip_.reset(unzOpen2_64(path.c_str(), &files));
#else
        zip_.reset(unzOpen64(path.c_str()));
#endif
        if (!zip_)
            throw SheetError(0, "", "the file is no XLSX workbook: it is not a zip file, or a damaged one");
    }

    // Case-sensitive lookup; on success it also makes the part the zip's current file, which Parse
    // then opens.
    bool Has(const std::string& part) { return unzLocateFile(zip_.get(), part.c_str(), 1) == UNZ_OK; }

    // Streams `part` through `handler`; false when the zip has no such part.
    bool Parse(const std::string& part, XmlHandler& handler)
    {
        if (!Has(part))
            return false;
        if (unzOpenCurrentFile(zip_.get()) != UNZ_OK)
            throw Damaged(part);
        // A null encoding lets expat take the encoding from the part's own declaration.
        std::unique_ptr<XML_ParserStruct, ParserClose> parser(XML_ParserCreate(nullptr));
        if (!parser)
            throw std::bad_alloc();
        // The state lives on this frame and reaches the callbacks as user data, so it is valid
        // only until this call returns.
        ParseState state{&handler, parser.get(), nullptr};
        XML_SetUserData(parser.get(), &state);
        XML_SetElementHandler(parser.get(), OnStart, OnEnd);
        XML_SetCharacterDataHandler(parser.get(), OnText);
        std::string chunk(kChunkBytes, '\0');
        for (;;) {
            // Returns the bytes read, 0 at the part's end, or a negative error.
            const int got = unzReadCurrentFile(zip_.get(), chunk.data(), static_cast<unsigned>(chunk.size()));
            if (got < 0) {
                unzCloseCurrentFile(zip_.get());
                throw Damaged(part);
            }
            // The count runs over every part this Workbook parses. With a limit of 100 MB, a
            // workbook part of 1 MB leaves 99 MB for all the parts after it.
            expanded_ += static_cast<std::uint64_t>(got);
            if (expanded_ > maxExpanded_) {
                unzCloseCurrentFile(zip_.get());
                throw SheetError(0, "", "the workbook expands to more than " + std::to_string(maxExpanded_)
                                            + " bytes; it is taken for a zip bomb and not read");
            }
            // The last, empty read passes isFinal, so expat checks that the part ends as a whole
            // document.
            const XML_Status status = XML_Parse(parser.get(), chunk.data(), got, got == 0 ? XML_TRUE : XML_FALSE);
            // Checked before the status, since a stopped parser reports an error; this way the
            // caller sees the handler's own exception.
            if (state.failure) {
                unzCloseCurrentFile(zip_.get());
                std::rethrow_exception(state.failure);
            }
            if (status != XML_STATUS_OK) {
                unzCloseCurrentFile(zip_.get());
                throw SheetError(0, "", "the part " + part + " of the workbook is damaged: "
                                            + XML_ErrorString(XML_GetErrorCode(parser.get())) + " at its line "
                                            + std::to_string(XML_GetCurrentLineNumber(parser.get())));
            }
            if (got == 0)
                break;
        }
        // Closing after a full read is where minizip reports a checksum mismatch.
        if (unzCloseCurrentFile(zip_.get()) != UNZ_OK)
            throw Damaged(part);
        return true;
    }

private:
#ifdef _WIN32
    // The open mode is ignored because parts are only read. A failed open returns null, so opening
    // the zip fails and the constructor throws.
    static voidpf ZCALLBACK OpenUtf8Path(voidpf, const void* path, int)
    {
        const SystemResult<std::FILE*> opened = OpenForReading(static_cast<const char*>(path));
        return opened ? opened.Value() : nullptr;
    }
#endif

    static SheetError Damaged(const std::string& part)
    {
        return SheetError(0, "", "the zip file is damaged: its part " + part + " cannot be read");
    }

    std::unique_ptr<void, ZipClose> zip_;
    std::uint64_t maxExpanded_;
    std::uint64_t expanded_ = 0;
};

// xl/workbook.xml: the date system and the worksheets' names and ids.
struct WorkbookPart final : XmlHandler {
    struct Sheet {
        std::string name, id;
    };
    // date1904 sets the date system SerialDateText reads serials in. Each sheet's name and
    // relation id are kept in document order, with absent ones as empty strings.
    void Start(std::string_view name, const char** attributes) override
    {
        if (name == "workbookPr") {
            const char* v = Attribute(attributes, "date1904");
            system1904 = v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
        } else if (name == "sheet") {
            const char* n = Attribute(attributes, "name");
            const char* id = Attribute(attributes, "id");
            sheets.push_back({n ? n : "", id ? id : ""});
        }
    }
    void End(std::string_view /*name*/) override {}
    bool system1904 = false;
    std::vector<Sheet> sheets;
};

// xl/_rels/workbook.xml.rels: relation ids to part names.
struct RelationsPart final : XmlHandler {
    void Start(std::string_view name, const char** attributes) override
    {
        if (name != "Relationship")
            return;
        const char* id = Attribute(attributes, "Id");
        const char* target = Attribute(attributes, "Target");
        // A relationship lacking either attribute is skipped; a repeated Id keeps its last target.
        if (id && target)
            targets[id] = target;
    }
    void End(std::string_view /*name*/) override {}
    std::map<std::string, std::string> targets;
};

// xl/sharedStrings.xml: each string's text runs joined, phonetic runs left out.
struct SharedStringsPart final : XmlHandler {
    void Start(std::string_view name, const char** /*attributes*/) override
    {
        // Each si opens a new string, indexed by position as cells refer to it. Phonetic nesting
        // is counted so that text inside any rPh is skipped, and a t before the first si is
        // ignored.
        if (name == "si")
            strings.emplace_back();
        else if (name == "rPh")
            ++phonetic;
        else if (name == "t")
            inText = phonetic == 0 && !strings.empty();
    }
    void End(std::string_view name) override
    {
        if (name == "rPh")
            --phonetic;
        else if (name == "t")
            inText = false;
    }
    void Text(std::string_view text) override
    {
        // A string stops growing once it is past kMaxCellBytes, though one text callback can still
        // take it beyond.
        if (inText && strings.back().size() <= kMaxCellBytes)
            strings.back().append(text);
    }
    std::vector<std::string> strings;
    int phonetic = 0;
    bool inText = false;
};

// xl/styles.xml: each cell style's number format.
struct StylesPart final : XmlHandler {
    void Start(std::string_view name, const char** attributes) override
    {
        if (name == "numFmt") {
            const char* id = Attribute(attributes, "numFmtId");
            const char* code = Attribute(attributes, "formatCode");
            if (id && code)
                codes[std::atoi(id)] = code;
        } else if (name == "cellXfs") {
            inCellXfs = true;
        } else if (name == "xf" && inCellXfs) {
            const char* id = Attribute(attributes, "numFmtId");
            styleFormats.push_back(id ? std::atoi(id) : 0);
        }
    }
    void End(std::string_view name) override
    {
        if (name == "cellXfs")
            inCellXfs = false;
    }
    std::map<int, std::string> codes;
    std::vector<int> styleFormats;
    bool inCellXfs = false;
};

// Keeps the leading capital letters of a cell reference: "AB12" gives "AB"; any other character
// ends it.
std::string ColumnOf(const char* reference)
{
    std::string letters;
    for (const char* c = reference; *c >= 'A' && *c <= 'Z'; ++c)
        letters += *c;
    return letters;
}

// The worksheet, streamed: each row handed on at its end.
class WorksheetPart final : public XmlHandler {
public:
    WorksheetPart(const WorkbookPart& book, const SharedStringsPart& strings, const StylesPart& styles,
                  const RowHandler& onRow)
        : book_(book), strings_(strings), styles_(styles), onRow_(onRow)
    {
    }

    void Start(std::string_view name, const char** attributes) override
    {
        if (name == "row")
            StartRow(attributes);
        else if (name == "c")
            StartCell(attributes);
        else if (name == "v" || name == "f" || (name == "t" && inInline_ && phonetic_ == 0))
            collecting_ = name == "t" ? 't' : name[0];
        else if (name == "is")
            inInline_ = true;
        else if (name == "rPh")
            ++phonetic_;
        // The chain above took f only to set collecting_; the formula's presence is recorded here
        // for EndCell.
        if (name == "f")
            hasFormula_ = true;
    }

    void End(std::string_view name) override
    {
        if (name == "v" || name == "f" || name == "t")
            collecting_ = 0;
        else if (name == "is")
            inInline_ = false;
        else if (name == "rPh")
            --phonetic_;
        else if (name == "c")
            EndCell();
        else if (name == "row")
            EndRow();
    }

    void Text(std::string_view text) override
    {
        if (collecting_ != 'v' && collecting_ != 't')
            return;
        value_.append(text);
        // Checked as the text accumulates, since expat may deliver one value in several pieces.
        if (value_.size() > kMaxCellBytes)
            throw SheetError(row_.number, column_, "the cell holds more than 1 MB");
        // Set only when text arrives, so an empty v leaves the cell without a value.
        hasValue_ = true;
    }

    SheetReadSummary summary;

private:
    void StartRow(const char** attributes)
    {
        if (inRow_)
            throw SheetError(row_.number, "", "the worksheet is damaged: a row starts inside row "
                                                  + std::to_string(row_.number));
        const char* r = Attribute(attributes, "r");
        // A missing or unreadable r gives 0, and so the row after the last one.
        const std::uint64_t given = r ? std::strtoull(r, nullptr, 10) : 0;
        const std::uint64_t number = given == 0 ? lastRow_ + 1 : given;
        // Row numbers must rise strictly; a repeated or earlier number is damage.
        if (number <= lastRow_)
            throw SheetError(number, "", "the worksheet is damaged: row " + std::to_string(number)
                                             + " follows row " + std::to_string(lastRow_));
        // Skipped numbers count as blank rows: after row 3, r="7" adds 3, for rows 4 to 6.
        if (number > lastRow_ + 1)
            summary.blankRows += number - lastRow_ - 1;
        lastRow_ = number;
        row_ = SheetRow{};
        row_.number = number;
        const char* hidden = Attribute(attributes, "hidden");
        row_.hidden = hidden && (std::strcmp(hidden, "1") == 0 || std::strcmp(hidden, "true") == 0);
        nextColumn_ = 0;
        inRow_ = true;
    }

    void StartCell(const char** attributes)
    {
        if (!inRow_)
            throw SheetError(0, "", "the worksheet is damaged: a cell stands outside any row");
        const char* r = Attribute(attributes, "r");
        // A cell without r takes the column after the previous cell. A ColumnIndex below 0 (a
        // reference with no letters) still moves the count on by one.
        column_ = r ? ColumnOf(r) : ColumnLetters(nextColumn_);
        const long index = ColumnIndex(column_);
        nextColumn_ = index < 0 ? nextColumn_ + 1 : static_cast<std::size_t>(index) + 1;
        const char* t = Attribute(attributes, "t");
        // No t means a number, which NumberText reads through the cell's style.
        type_ = t ? t : "n";
        const char* s = Attribute(attributes, "s");
        style_ = s ? std::atoi(s) : 0;
        value_.clear();
        hasValue_ = hasFormula_ = false;
    }

    void EndCell()
    {
        // A formula with no saved result cannot be given a value here, so it is a fault rather
        // than a blank.
        if (!hasValue_ && hasFormula_)
            throw SheetError(row_.number, column_,
                             "the cell's formula has no value saved with it; open the sheet in the spreadsheet "
                             "program and save it again, or type the value");
        // Cells without a value, and empty values of a type other than s, are skipped. A cell
        // whose text ends empty is also left out below, so a row of only such cells counts as
        // blank in EndRow.
        if (!hasValue_ || (value_.empty() && type_ != "s"))
            return;
        SheetCell cell;
        cell.column = column_;
        // CellUtf8 sets kind only for booleans, dates and numbers; shared and inline strings keep
        // the kind SheetCell starts with.
        const std::string utf8 = CellUtf8(cell.kind);
        if (const auto bad = Utf8ToWindows1252(utf8, cell.text))
            throw SheetError(row_.number, column_,
                             "the character " + bad->name + " has no place in Windows-1252, the code of the extract");
        if (!cell.text.empty())
            row_.cells.push_back(std::move(cell));
    }

    // The cell's value as UTF-8, and its kind.
    std::string CellUtf8(CellKind& kind) const
    {
        if (type_ == "s") {
            // An unreadable index reads as 0; any index past the shared strings read is a fault.
            const unsigned long index = std::strtoul(value_.c_str(), nullptr, 10);
            if (index >= strings_.strings.size())
                throw SheetError(row_.number, column_, "the cell names a shared string the workbook has not");
            return strings_.strings[index];
        }
        if (type_ == "str" || type_ == "inlineStr")
            return value_;
        if (type_ == "b") {
            kind = CellKind::Boolean;
            return value_ == "1" || value_ == "true" ? "TRUE" : "FALSE";
        }
        if (type_ == "e")
            throw SheetError(row_.number, column_, "the cell holds the error value " + value_);
        if (type_ == "d") {
            kind = CellKind::Date;
            // An ISO value "YYYY-MM-DD..." becomes "MM/DD/YYYY"; a value shorter than ten
            // characters is passed on as it stands.
            return value_.size() >= 10 ? value_.substr(5, 2) + "/" + value_.substr(8, 2) + "/" + value_.substr(0, 4)
                                       : value_;
        }
        return NumberText(kind);
    }

    std::string NumberText(CellKind& kind) const
    {
        // A negative style number, or one with no cellXfs entry, uses format 0.
        const int id = style_ >= 0 && static_cast<std::size_t>(style_) < styles_.styleFormats.size()
                           ? styles_.styleFormats[static_cast<std::size_t>(style_)]
                           : 0;
        const auto code = styles_.codes.find(id);
        // An id without a numFmt entry is classified with an empty code.
        const std::string_view formatCode = code == styles_.codes.end() ? std::string_view() : code->second;
        std::optional<std::string> text;
        switch (ClassifyNumberFormat(id, formatCode)) {
        case NumberFormatKind::Date:
            kind = CellKind::Date;
            text = SerialDateText(value_, book_.system1904);
            break;
        case NumberFormatKind::Padded:
            kind = CellKind::Padded;
            text = PaddedNumberText(value_, formatCode);
            break;
        case NumberFormatKind::Plain: break;
        }
        // A date or padded reading that fails falls back to the plain number, and the kind falls
        // back with it.
        if (!text) {
            kind = CellKind::Number;
            text = ShortestNumberText(value_);
        }
        if (!text)
            throw SheetError(row_.number, column_, "the cell's number \"" + value_ + "\" cannot be read");
        return *text;
    }

    void EndRow()
    {
        // Only rows that kept a cell reach onRow_ and count in rows; the others count as blank.
        inRow_ = false;
        if (row_.cells.empty()) {
            ++summary.blankRows;
            return;
        }
        ++summary.rows;
        onRow_(row_);
    }

    // The parts and the handler are held by reference and must outlive this object, as ReadXlsx's
    // locals do.
    const WorkbookPart& book_;
    const SharedStringsPart& strings_;
    const StylesPart& styles_;
    const RowHandler& onRow_;
    SheetRow row_;
    std::uint64_t lastRow_ = 0;
    std::size_t nextColumn_ = 0;
    std::string column_, type_, value_;
    int style_ = 0;
    int phonetic_ = 0;
    char collecting_ = 0;
    bool inInline_ = false, hasValue_ = false, hasFormula_ = false, inRow_ = false;
};

// The part name of the worksheet the options name.
std::string WorksheetPartName(const WorkbookPart& book, const RelationsPart& relations, const XlsxOptions& options)
{
    const WorkbookPart::Sheet* chosen = nullptr;
    std::string names;
    for (const auto& sheet : book.sheets) {
        // Every sheet's name is listed for the error message, not only the names before the match.
        names += (names.empty() ? "\"" : ", \"") + sheet.name + "\"";
        // With no name asked for, the first worksheet is chosen; with a name, the first worksheet
        // of that name.
        if (!chosen && (options.sheetName.empty() || sheet.name == options.sheetName))
            chosen = &sheet;
    }
    if (!chosen)
        throw SheetError(0, "", options.sheetName.empty()
                                    ? std::string("the workbook has no worksheet")
                                    : "the workbook has no worksheet named \"" + options.sheetName
                                          + "\"; its worksheets are " + names);
    const auto target = relations.targets.find(chosen->id);
    if (target == relations.targets.end())
        throw SheetError(0, "", "the workbook does not say where its worksheet \"" + chosen->name + "\" is");
    const std::string& t = target->second;
    // An absolute target drops its slash, and a relative one is taken from xl/:
    // "/xl/worksheets/s1.xml" and "worksheets/s1.xml" both give "xl/worksheets/s1.xml".
    return t.starts_with('/') ? t.substr(1) : "xl/" + t;
}

} // namespace

SheetReadSummary ReadXlsx(const std::string& path, const XlsxOptions& options, const RowHandler& onRow)
{
    Workbook zip(path, options.maxExpandedBytes);
    WorkbookPart book;
    // Parsed first, as it lists the worksheets and sets the date system the worksheet's dates
    // need.
    if (!zip.Parse("xl/workbook.xml", book))
        throw SheetError(0, "", "the file is a zip file but no XLSX workbook (it has no xl/workbook.xml)");
    RelationsPart relations;
    // A missing relations part is not a fault here; it leaves no targets, so WorksheetPartName
    // then throws.
    zip.Parse("xl/_rels/workbook.xml.rels", relations);
    const std::string part = WorksheetPartName(book, relations, options);
    SharedStringsPart strings;
    // Shared strings and styles are optional, but must be complete before the worksheet streams,
    // because cells look them up as they are read.
    zip.Parse("xl/sharedStrings.xml", strings);
    StylesPart styles;
    zip.Parse("xl/styles.xml", styles);
    WorksheetPart sheet(book, strings, styles, onRow);
    if (!zip.Parse(part, sheet))
        throw SheetError(0, "", "the zip file is damaged: the worksheet " + part + " is missing");
    // The rows were already handed on as they ended; a sheet with none is a fault only once the
    // whole part is read.
    if (sheet.summary.rows == 0)
        throw SheetError(0, "", "the sheet has no row that is not blank");
    return sheet.summary;
}

} // namespace ov
