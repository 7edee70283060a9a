#include "cli/cli.h"

#include "checks/ascii.h"
#include "checks/edit_distance.h"
#include "checks/text_primitives.h"
#include "cli/extract_commands.h"
#ifdef OV_WITH_SHEETS
#include "cli/sheet_command.h"
#endif
#include "cli/terminal_text.h"
#include "extract/reading/line_reader.h"
#include "template_document/template_document.h"
#include "platform/regional_settings.h"
#include "platform/registry_store.h"
#include "schema/schema.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <ctime>
#include <iostream>
#include <new>
#include <ostream>

#ifndef OV_VERSION
#define OV_VERSION "0"
#endif

namespace ov {

namespace {

// Reported as a one-line reason with exit status 2; `suggestion` is the
// command the user probably meant, when there is one.
struct UsageError {
    std::string reason;
    std::string suggestion;
};

#ifdef OV_WITH_SHEETS
constexpr std::array<std::string_view, 6> kCommands = {"forms", "fields", "template", "convert", "check", "from-sheet"};
#else
constexpr std::array<std::string_view, 5> kCommands = {"forms", "fields", "template", "convert", "check"};
#endif
// The options before the command that take a value, so that the value is not
// taken for the command.
constexpr std::array<std::string_view, 3> kValueOptions = {"--decimal-separator", "--date-separator",
                                                           "--date-order"};

// The first argument that is neither an option nor an option's value: the
// command as the user wrote it, or empty when there is none.
std::string CommandWord(int argc, const char* const argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            return i + 1 < argc ? argv[i + 1] : "";
        if (arg.size() > 1 && arg[0] == '-') {
            if (std::find(kValueOptions.begin(), kValueOptions.end(), arg) != kValueOptions.end())
                ++i;
            continue;
        }
        return std::string(arg);
    }
    return {};
}

// True when --json stands among the options, so a usage error is JSON too.
bool JsonWanted(int argc, const char* const argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            return false;
        if (arg == "--json")
            return true;
    }
    return false;
}

bool IsCommand(std::string_view word)
{
    return std::find(kCommands.begin(), kCommands.end(), word) != kCommands.end();
}

UsageError UnknownCommand(const std::string& word)
{
    UsageError e{"unknown command \"" + EscapeForTerminal(word) + "\"", ""};
    const std::string_view nearest = NearestText(word, kCommands);
    if (!nearest.empty()) {
        e.reason += "; did you mean \"" + std::string(nearest) + "\"?";
        e.suggestion = nearest;
    } else if (word.find_first_of("/\\.") != std::string::npos) {
        e.reason += "; to verify an extract: ovdm check " + EscapeForTerminal(word);
        e.suggestion = "check";
    } else {
        e.reason += "; the commands are forms, fields, template, convert and check";
    }
    return e;
}

// The usage error on standard error, or as the JSON object of a usage error
// on standard output when --json was given.
int ReportUsageError(const UsageError& e, bool json, std::string_view command, std::ostream& out,
                     std::ostream& err)
{
    if (!json) {
        err << "ovdm: " << e.reason << '\n';
        return 2;
    }
    using Json = nlohmann::ordered_json;
    Json report;
    report["version"] = 1;
    // Only check and convert have a JSON report; any other command is none.
    report["command"] = command == "check" || command == "convert" ? Json(std::string(command)) : Json();
    report["status"] = "usage-error";
    report["exitStatus"] = 2;
    report["usageError"] = {{"message", JsonText(e.reason)},
                            {"suggestion", e.suggestion.empty() ? Json() : Json(e.suggestion)}};
    out << report.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    return 2;
}

// Printable ASCII other than letters, digits and the blank.
bool IsPunctuation(char c)
{
    return c > ' ' && c < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z');
}

int LocalYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &now);
#else
    localtime_r(&now, &parts);
#endif
    return parts.tm_year + 1900;
}

// The form index of an offered title, letter case ignored.
int OfferedFormIndex(const std::string& form)
{
    for (int i = kFirstOfferedForm; i < kFormNameCount; ++i)
        if (EqualsIgnoringCase(form, FormNames[static_cast<std::size_t>(i)]))
            return i;
    std::vector<std::string_view> titles(FormNames.begin() + kFirstOfferedForm, FormNames.end());
    const std::string_view nearest = NearestText(form, titles);
    throw UsageError{"unknown form \"" + EscapeForTerminal(form) + "\"; "
                         + (nearest.empty() ? std::string("`ovdm forms` lists the forms")
                                            : "did you mean " + std::string(nearest) + "?"),
                     std::string(nearest)};
}

std::vector<std::string> FormFields(int index)
{
    std::vector<std::string> fields;
    GetFormFields(static_cast<unsigned char>(index), fields);
    return fields;
}

void ListForms(std::ostream& out)
{
    for (int i = kFirstOfferedForm; i < kFormNameCount; ++i)
        out << FormNames[static_cast<std::size_t>(i)] << '\t' << FormFields(i).size() << '\n';
}

void ListFields(const std::string& form, std::ostream& out)
{
    const auto fields = FormFields(OfferedFormIndex(form));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDescriptor d = SplitDescriptor(fields[i]);
        out << i + 1 << '\t' << d.typeCode << '\t' << TypeName(d.typeCode) << '\t' << d.label << '\t'
            << TypeHint(d.typeCode) << '\n';
    }
}

void PrintTemplate(const std::string& form, const std::vector<long long>& positions, std::ostream& out)
{
    const int index = OfferedFormIndex(form);
    const std::string title(FormNames[static_cast<std::size_t>(index)]);
    // A KEY without a supplied field makes an extract that every run rejects
    // ("No fields selected?"); the desktop program offers no such template either.
    if (positions.empty())
        throw UsageError{"template " + title + " names no field; give the positions of the fields the extract "
                         "supplies, as `ovdm fields " + title + "` numbers them",
                         ""};
    const auto fields = FormFields(index);
    std::vector<TemplateRow> rows;
    for (const std::string& descriptor : fields)
        rows.push_back({std::string(SplitDescriptor(descriptor).label), false});
    for (const long long p : positions) {
        if (p < 1 || p > static_cast<long long>(rows.size()))
            throw UsageError{"position " + std::to_string(p) + " is outside form " + title + " (1 to "
                                 + std::to_string(rows.size()) + ")",
                             ""};
        rows[static_cast<std::size_t>(p - 1)].ticked = true;
    }
    for (const std::string& line :
         MakeTemplateDocument(FormNames[static_cast<std::size_t>(index)], rows, "OV2021DM"))
        out << line << '\n';
}

// CLI11's own wording, kept to its first line.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// Checks each extract in turn; the exit status is the highest of theirs.
int CheckExtracts(const ExtractCommandOptions& options, const std::vector<std::string>& files, std::ostream& out,
                  std::ostream& err, const CliEnvironment& env)
{
    return RunExtractCommands(options, files, out, err, env);
}

} // namespace

CliEnvironment SystemCliEnvironment()
{
    CliEnvironment env;
    env.settings.regional = ReadRegionalSettings();
    env.settings.currentYear = LocalYear();
    env.standardInput = &std::cin;
    return env;
}

std::string ApplyRegionalOptions(const std::string& decimalSeparator, const std::string& dateSeparator,
                                 const std::string& dateOrder, RegionalSettings& settings)
{
    if (!decimalSeparator.empty()) {
        // The amount normalisers remove "$", "+" (and "-"), so none of them can separate decimals.
        if (decimalSeparator.size() != 1 || !IsPunctuation(decimalSeparator[0])
            || std::string_view("$+-").find(decimalSeparator[0]) != std::string_view::npos)
            return "--decimal-separator takes one punctuation character other than $, + and - (such as . or ,), "
                   "not \""
                   + EscapeForTerminal(decimalSeparator) + "\"";
        settings.decimalSeparator = decimalSeparator[0];
    }
    if (!dateSeparator.empty()) {
        if (dateSeparator.size() != 1 || !IsPunctuation(dateSeparator[0]))
            return "--date-separator takes one punctuation character (such as /, . or -), not \""
                   + EscapeForTerminal(dateSeparator) + "\"";
        settings.dateSeparator = dateSeparator[0];
    }
    if (!dateOrder.empty()) {
        const std::string order = UpperCaseAscii(dateOrder);
        if (order == "MDY")
            settings.dateOrder = DateOrder::MonthDayYear;
        else if (order == "DMY")
            settings.dateOrder = DateOrder::DayMonthYear;
        else if (order == "YMD")
            settings.dateOrder = DateOrder::YearMonthDay;
        else
            return "--date-order takes MDY, DMY or YMD, not \"" + EscapeForTerminal(dateOrder) + "\"";
    }
    return {};
}

namespace {

// The options of the problem report, which check and convert share.
// The texts of the report options that ovdm reads itself, for messages of its own.
struct ReportOptionTexts {
    std::string maxProblems;
    bool noWarnings = false;
};

void AddReportOptions(CLI::App* command, ExtractCommandOptions& options, ReportOptionTexts& texts)
{
    command->add_flag("--json", options.json,
                      "Print one JSON object (texts that are not UTF-8 are read byte for byte as ISO 8859-1)");
    command->add_option("--max-problems", texts.maxProblems, "List at most N problems (0: every one)")
        ->type_name("N");
    command->add_flag("--quiet", options.quiet, "Print only the summary line");
    command->add_flag("--no-warnings", texts.noWarnings, "Leave warnings out");
    command->add_flag("--box", options.box, "Print each error as the desktop program's message box shows it");
    // The regional settings may also follow the command.
    command->fallthrough();
}

// Takes the report options' texts into `options`; a count that is not a
// whole number of 0 or more is a usage error.
void ApplyReportOptions(const ReportOptionTexts& texts, ExtractCommandOptions& options)
{
    options.withWarnings = !texts.noWarnings;
    if (texts.maxProblems.empty())
        return;
    const bool digits = texts.maxProblems.size() <= 18
                        && texts.maxProblems.find_first_not_of("0123456789") == std::string::npos;
    if (!digits)
        throw UsageError{"--max-problems takes a whole number of 0 or more, not \""
                             + EscapeForTerminal(texts.maxProblems) + "\"",
                         ""};
    options.maxProblems = std::stoull(texts.maxProblems);
}

} // namespace

int RunCli(int argc, const char* const argv[], std::ostream& out, std::ostream& err, const CliEnvironment& env)
{
    CLI::App app{"Orvane Data Merge Module " + std::string(kReportingYear)
                 + ": data extract templates, and verification and conversion of data extracts.",
                 "ovdm"};
    // "/data/x.txt" is a path, not an option, on every system; set before the
    // subcommands are added, since they copy it.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "ovdm " OV_VERSION);
    app.require_subcommand(1);
    app.footer("Exit status: 0 success, 1 a failed check, 2 a usage error (ovdm without arguments included) or\n"
               "an extract that cannot be read, 3 the import file or the registry value not written; with several\n"
               "extracts, the highest of their statuses.\n"
               "The regional settings come from the locale (LC_ALL, LC_NUMERIC, LC_TIME, LANG) unless\n"
               "--decimal-separator CHAR, --date-separator CHAR or --date-order MDY|DMY|YMD gives them,\n"
               "before the command or after check or convert.\n"
               "A path that begins with \"-\" follows \"--\": ovdm convert -- -extract.txt");

    std::string decimalSeparator, dateSeparator, dateOrder;
    app.add_option("--decimal-separator", decimalSeparator, "Decimal separator of amounts and numbers")
        ->type_name("CHAR");
    app.add_option("--date-separator", dateSeparator, "Separator of the parts of a date")->type_name("CHAR");
    app.add_option("--date-order", dateOrder, "Order of the parts of a date: MDY, DMY or YMD")->type_name("ORDER");

    app.add_subcommand("forms", "List the offered forms: title, a tab, field count.");

    std::string fieldsForm;
    CLI::App* fields = app.add_subcommand(
        "fields", "List a form's fields: position, type code, type name, label, type hint (tab-separated).");
    fields->add_option("FORM", fieldsForm, "Form title, in any letter case")->required();

    std::string templateForm;
    std::vector<long long> positions;
    CLI::App* templ = app.add_subcommand("template", "Print the Data Extract Template of a form.");
    templ->add_option("FORM", templateForm, "Form title, in any letter case")->required();
    templ->add_option("POSITION", positions, "Positions (from 1) of the fields the extract supplies");

    ExtractCommandOptions convertOptions;
    convertOptions.convert = true;
    ReportOptionTexts convertTexts;
    CLI::App* convert = app.add_subcommand(
        "convert", "Verify a data extract and write its import file beside it; record its folder for Orvane.");
    std::string convertFile;
    convert->add_option("EXTRACT", convertFile, "The data extract file")->required();
    AddReportOptions(convert, convertOptions, convertTexts);

    ExtractCommandOptions checkOptions;
    ReportOptionTexts checkTexts;
    std::vector<std::string> checkFiles;
    CLI::App* check = app.add_subcommand("check", "Verify data extracts; write nothing.");
    check->add_option("EXTRACT", checkFiles, "Data extract files, checked in turn; - reads standard input")
        ->required();
    check->add_flag("--all", checkOptions.allFaults, "Accepted as before: every problem is reported by default");
    AddReportOptions(check, checkOptions, checkTexts);

#ifdef OV_WITH_SHEETS
    SheetCommand fromSheet(app);
#endif

    const bool json = JsonWanted(argc, argv);
    const std::string word = CommandWord(argc, argv);
    if (argc <= 1) {
        err << app.help();
        return 2;
    }
    if (!word.empty() && !IsCommand(word))
        return ReportUsageError(UnknownCommand(word), json, word, out, err);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << '\n';
        return 0;
    } catch (const CLI::ParseError& e) {
        return ReportUsageError({EscapeForTerminal(FirstLine(e.what())), ""}, json, word, out, err);
    }

    CliEnvironment runEnv = env;
    if (const std::string reason =
            ApplyRegionalOptions(decimalSeparator, dateSeparator, dateOrder, runEnv.settings.regional);
        !reason.empty())
        return ReportUsageError({reason, ""}, json, word, out, err);

    try {
        ApplyReportOptions(convertTexts, convertOptions);
        ApplyReportOptions(checkTexts, checkOptions);
        if (app.got_subcommand("forms"))
            ListForms(out);
        else if (fields->parsed())
            ListFields(fieldsForm, out);
        else if (templ->parsed())
            PrintTemplate(templateForm, positions, out);
        else if (convert->parsed() && convertFile == "-")
            throw UsageError{"convert writes the import file beside the extract, so it takes a file, not \"-\" "
                             "(ovdm check - reads standard input)",
                             ""};
        else if (convert->parsed())
            return RunExtractCommands(convertOptions, {convertFile}, out, err, runEnv);
        else if (check->parsed())
            return CheckExtracts(checkOptions, checkFiles, out, err, runEnv);
#ifdef OV_WITH_SHEETS
        else if (fromSheet.Parsed())
            return fromSheet.Run(out, err, runEnv);
#endif
    } catch (const UsageError& e) {
        return ReportUsageError(e, json, word, out, err);
    }
    out.flush();
    return out ? 0 : 3;
}

int ReportEscapedFailure(std::exception_ptr failure, std::ostream& err) noexcept
{
    // No allocation here: the failure may be the lack of memory. The reasons
    // live in the exception, which `failure` keeps alive.
    int status = 3;
    const char* prefix = "";
    const char* reason = "unexpected failure";
    try {
        std::rethrow_exception(failure);
    } catch (const ReadFailure& e) {
        status = 2;
        prefix = "cannot read the extract: ";
        reason = e.what();
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
    }
    try {
        err << "ovdm: " << prefix << reason << '\n' << std::flush;
    } catch (...) {
        // Nothing is left to tell the failure with; the status still does.
    }
    return status;
}

} // namespace ov
