/*
 * Parses ovdm's command line with CLI11 and runs the command it names: form listings, templates,
 * or the extract commands convert, check and (with OV_WITH_SHEETS) from-sheet. RunCli first scans
 * the raw arguments itself for the command word, --json and unknown options, so a mistyped command
 * or option gets ovdm's own one-line reason with a nearest suggestion. It then has CLI11 fill a
 * CommandLine, applies any regional options to a copy of the environment, turns the report option
 * texts into options, and dispatches through RunCommand. Any function below RunCli may throw
 * UsageError; RunCli catches it and reports it with exit status 2, as text or as JSON.
 */
#include "cli/cli.h"

#include "checks/ascii.h"
#include "checks/edit_distance.h"
#include "checks/text_primitives.h"
#include "cli/extract_commands.h"
#ifdef OV_WITH_SHEETS
#include "cli/sheet_command.h"
#endif
#include "checks/terminal_text.h"
#include "conversion/conversion_service.h"
#include "extract/reading/line_reader.h"
#include "template_document/sheet_template.h"
#include "template_document/template_document.h"
#include "platform/regional_settings.h"
#include "platform/registry_store.h"
#include "schema/schema.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <iostream>
#include <new>
#include <optional>
#include <ostream>

#ifndef OV_VERSION
// Fallback when the build gives no version; it is joined to "ovdm " by literal concatenation in
// DefineProgram, so any replacement must also be a string literal.
#define OV_VERSION "0"
#endif

namespace ov {

namespace {

// Reported as a one-line reason with exit status 2; `suggestion` is the
// command the user probably meant, when there is one.
struct UsageError {
    std::string reason;
    // Empty when nothing is suggested; the JSON report then writes null in its place.
    std::string suggestion;
};

#ifdef OV_WITH_SHEETS
// kCommandList is written by hand and must name the same commands as the array; the array alone
// feeds IsCommand and NearestText.
constexpr std::array<std::string_view, 6> kCommands = {"forms", "fields", "template", "convert", "check", "from-sheet"};
constexpr std::string_view kCommandList = "forms, fields, template, convert, check and from-sheet";
#else
constexpr std::array<std::string_view, 5> kCommands = {"forms", "fields", "template", "convert", "check"};
constexpr std::string_view kCommandList = "forms, fields, template, convert and check";
#endif
// The options before the command that take a value, so that the value is not
// taken for the command.
constexpr std::array<std::string_view, 3> kValueOptions = {"--decimal-separator", "--date-separator",
                                                           "--date-order"};

// The first argument that is neither an option nor an option's value: the
// command as the user wrote it, or empty when there is none.
std::string CommandWord(int argc, const char* const argv[])
{
    // Example: "ovdm --date-order DMY check x" skips "DMY" as the option's value and returns
    // "check"; "--date-order=DMY" is not in kValueOptions, so nothing after it is skipped.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After "--" every word is a plain argument, so the next one is the command, or none when
        // "--" comes last.
        if (arg == "--")
            return i + 1 < argc ? argv[i + 1] : "";
        // A lone "-" is not an option here, so it would be returned as the command word.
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
    // The whole argument list is searched, so --json after the command counts too; words after
    // "--" are paths and never count.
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

// Three cases: a near command is suggested, a word with "/", "\" or "." is taken for an extract
// path and check is suggested, otherwise every command is listed.
UsageError UnknownCommand(const std::string& word)
{
    // The word comes from the user, so it is escaped before it reaches a terminal.
    UsageError e{"unknown command \"" + EscapeForTerminal(word) + "\"", ""};
    const std::string_view nearest = NearestText(word, kCommands);
    if (!nearest.empty()) {
        e.reason += "; did you mean \"" + std::string(nearest) + "\"?";
        e.suggestion = nearest;
    } else if (word.find_first_of("/\\.") != std::string::npos) {
        e.reason += "; to verify an extract: ovdm check " + EscapeForTerminal(word);
        e.suggestion = "check";
    } else {
        e.reason += "; the commands are " + std::string(kCommandList);
    }
    return e;
}

// The usage error on standard error, or as the JSON object of a usage error
// on standard output when --json was given.
int ReportUsageError(const UsageError& e, bool json, std::string_view command, std::ostream& out,
                     std::ostream& err)
{
    // Without --json the reason goes to standard error; with it the object goes to standard
    // output, where a program reading the report expects it.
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
    // The replace handler puts a replacement character in place of bytes that are not UTF-8,
    // instead of letting dump throw.
    out << report.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    return 2;
}

// The form index of an offered title, letter case ignored.
int OfferedFormIndex(const std::string& form)
{
    // Forms before kFirstOfferedForm are never matched by title here or listed by ListForms.
    for (int i = kFirstOfferedForm; i < kFormNameCount; ++i)
        if (EqualsIgnoringCase(form, FormNames[static_cast<std::size_t>(i)]))
            return i;
    // Only offered titles are candidates, so the suggestion never names a form that cannot be
    // chosen.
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
    // The index is narrowed to unsigned char for GetFormFields.
    GetFormFields(static_cast<unsigned char>(index), fields);
    return fields;
}

void ListForms(std::ostream& out)
{
    // Prints one line per offered form: its title, a tab and its field count, which is read by
    // fetching the form's fields each time.
    for (int i = kFirstOfferedForm; i < kFormNameCount; ++i)
        out << FormNames[static_cast<std::size_t>(i)] << '\t' << FormFields(i).size() << '\n';
}

// The form's fields as one JSON object, for programs that write extracts or sheets.
void ListFieldsAsJson(int index, std::ostream& out)
{
    // Positions count from 1, as the template command's POSITION arguments do.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    const auto fields = FormFields(index);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDescriptor d = SplitDescriptor(fields[i]);
        list.push_back({{"position", i + 1},
                        {"label", JsonText(d.label)},
                        {"typeCode", std::string(1, d.typeCode)},
                        {"typeName", std::string(TypeName(d.typeCode))},
                        {"hint", JsonText(TypeHint(d.typeCode))}});
    }
    const nlohmann::ordered_json j = {
        {"version", 1}, {"form", std::string(FormNames[static_cast<std::size_t>(index)])}, {"fields", list}};
    out << j.dump(2) << '\n';
}

// Both modes look the title up first, so an unknown form throws UsageError before anything is
// printed.
void ListFields(const std::string& form, bool json, std::ostream& out)
{
    if (json) {
        ListFieldsAsJson(OfferedFormIndex(form), out);
        return;
    }
    const auto fields = FormFields(OfferedFormIndex(form));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDescriptor d = SplitDescriptor(fields[i]);
        out << i + 1 << '\t' << d.typeCode << '\t' << TypeName(d.typeCode) << '\t' << d.label << '\t'
            << TypeHint(d.typeCode) << '\n';
    }
}

// The labels at `positions` (from 1) of form `index`, in the order given;
// every label when none is given.
std::vector<std::string> SheetTemplateLabels(int index, const std::vector<long long>& positions)
{
    // Every label is taken first so that positions can index them; an empty positions list returns
    // them all in form order.
    const auto fields = FormFields(index);
    std::vector<std::string> labels;
    for (const std::string& descriptor : fields)
        labels.emplace_back(SplitDescriptor(descriptor).label);
    if (positions.empty())
        return labels;
    std::vector<std::string> chosen;
    // Positions are used in the order given and may repeat: {3, 1} yields field 3's label and then
    // field 1's, and a repeated position repeats its column.
    for (const long long p : positions) {
        // Position 0, a negative position or one past the field count is a usage error naming the
        // valid range.
        if (p < 1 || p > static_cast<long long>(labels.size()))
            throw UsageError{"position " + std::to_string(p) + " is outside form "
                                 + std::string(FormNames[static_cast<std::size_t>(index)]) + " (1 to "
                                 + std::to_string(labels.size()) + ")",
                             ""};
        chosen.push_back(labels[static_cast<std::size_t>(p - 1)]);
    }
    return chosen;
}

// An empty CSV sheet whose header row is the chosen fields' labels.
void PrintSheetTemplate(const std::string& form, const std::vector<long long>& positions,
                        const std::string& delimiterWord, char decimalSeparator, std::ostream& out)
{
    // The default delimiter depends on the decimal separator, so a regional option given after
    // template changes it; --delimiter overrides it.
    char delimiter = SheetTemplateDelimiter(decimalSeparator);
    if (!delimiterWord.empty()) {
        // A word DelimiterFromWord does not recognise comes back empty and becomes a usage error.
        const std::optional<char> given = DelimiterFromWord(delimiterWord);
        if (!given)
            throw UsageError{"--delimiter takes \",\", \";\", \"|\" or \"tab\", not \""
                                 + EscapeForTerminal(delimiterWord) + "\"",
                             ""};
        delimiter = *given;
    }
    // The form is looked up only after the delimiter is checked, so a bad --delimiter is reported
    // before a bad form title.
    out << MakeSheetTemplate(SheetTemplateLabels(OfferedFormIndex(form), positions), delimiter);
}

void PrintTemplate(const std::string& form, const std::vector<long long>& positions, std::ostream& out)
{
    // Unlike the CSV sheet, the template keeps form order: positions only tick rows, so their
    // order and repeats make no difference.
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
    // The template document arrives as lines and is printed one per line.
    for (const std::string& line :
         MakeTemplateDocument(FormNames[static_cast<std::size_t>(index)], rows, "OV2021DM"))
        out << line << '\n';
}


// CLI11's own wording, kept to its first line.
std::string FirstLine(const std::string& text)
{
    // With no newline find returns npos and the whole text is kept.
    return text.substr(0, text.find('\n'));
}

// The texts of the report options that ovdm reads itself, for messages of its own.
struct ReportOptionTexts {
    // Kept as text rather than a number so that ApplyReportOptions can check it and word the error
    // itself.
    std::string maxProblems;
    bool noWarnings = false;
};

// One extract command's options: what CLI11 fills in.
struct ExtractCommandLine {
    // Owned by CommandLine::app; this is only a handle to the subcommand.
    CLI::App* command = nullptr;
    ExtractCommandOptions options;
    ReportOptionTexts texts;
    // convert binds exactly one element; check binds any number of paths.
    std::vector<std::string> files;
};

// ovdm's command line: the CLI11 definition and the values it fills in.
struct CommandLine {
    CLI::App app{"Orvane Data Merge Module " + std::string(kReportingYear)
                     + ": data extract templates, and verification and conversion of data extracts.",
                 "ovdm"};
    // The option handles let Regional tell an option that was given from one left out, which the
    // text alone cannot show.
    CLI::Option* decimalSeparator = nullptr;
    CLI::Option* dateSeparator = nullptr;
    CLI::Option* dateOrder = nullptr;
    std::string decimalSeparatorText, dateSeparatorText, dateOrderText;
    CLI::App* fields = nullptr;
    std::string fieldsForm;
    bool fieldsJson = false;
    CLI::App* templ = nullptr;
    std::string templateForm;
    std::vector<long long> positions;
    bool templateCsv = false;
    std::string templateDelimiter;
    ExtractCommandLine convert;
    ExtractCommandLine check;
#ifdef OV_WITH_SHEETS
    // Held in an optional because it is built from app in the constructor, after the other
    // subcommands are defined.
    std::optional<SheetCommand> fromSheet;
#endif

    CommandLine();
    // The option and subcommand pointers point into this object's app, so the object is neither
    // copied nor assigned.
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    [[nodiscard]] RegionalOptions Regional() const;

private:
    void DefineProgram();
    void DefineListings();
    void DefineExtractCommands();
};

// Indexed in step with kOrders in ApplyRegionalOptions: MDY maps to the first entry, DMY to the
// second, YMD to the third.
constexpr std::array<std::string_view, 3> kDateOrders = {"MDY", "DMY", "YMD"};

// Gives convert and check the same report options; the flags write straight into the options,
// while --max-problems and --no-warnings go to the texts.
void AddReportOptions(ExtractCommandLine& line)
{
    CLI::App* command = line.command;
    command->add_flag("--json", line.options.json,
                      "Print one JSON object (texts that are not UTF-8 are read byte for byte as ISO 8859-1)");
    command->add_option("--max-problems", line.texts.maxProblems, "List at most N problems (0: every one)")
        ->type_name("N");
    command->add_flag("--quiet", line.options.quiet, "Print only the summary line");
    command->add_flag("--no-warnings", line.texts.noWarnings, "Leave warnings out");
    command->add_flag("--box", line.options.box, "Print each error as the desktop program's message box shows it");
    // The regional settings may also follow the command.
    command->fallthrough();
}

CommandLine::CommandLine()
{
    // DefineProgram runs first because it sets the Windows-style option rule that subcommands copy
    // when they are added, and it defines the regional options of the parent.
    DefineProgram();
    DefineListings();
    DefineExtractCommands();
#ifdef OV_WITH_SHEETS
    fromSheet.emplace(app);
#endif
}

void CommandLine::DefineProgram()
{
    // "/data/x.txt" is a path, not an option, on every system; set before the
    // subcommands are added, since they copy it.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "ovdm " OV_VERSION);
    // Exactly one subcommand must be given; none makes CLI11 fail the parse.
    app.require_subcommand(1);
    app.footer("Exit status: 0 success, 1 a failed check, 2 a usage error (ovdm without arguments included) or\n"
               "an extract that cannot be read, 3 the import file or the registry value not written; with several\n"
               "extracts, the highest of their statuses.\n"
               "The regional settings come from the locale (LC_ALL, LC_NUMERIC, LC_TIME, LANG) unless\n"
               "--decimal-separator CHAR, --date-separator CHAR or --date-order MDY|DMY|YMD gives them,\n"
               "before the command or after template, check or convert.\n"
               "A path that begins with \"-\" follows \"--\": ovdm convert -- -extract.txt");
    decimalSeparator =
        app.add_option("--decimal-separator", decimalSeparatorText, "Decimal separator of amounts and numbers")
            ->type_name("CHAR");
    dateSeparator =
        app.add_option("--date-separator", dateSeparatorText, "Separator of the parts of a date")->type_name("CHAR");
    dateOrder = app.add_option("--date-order", dateOrderText, "Order of the parts of a date: MDY, DMY or YMD")
                    ->type_name("ORDER");
}

void CommandLine::DefineListings()
{
    // forms has no options of its own; RunCommand recognises it by name rather than through a
    // stored handle.
    app.add_subcommand("forms", "List the offered forms: title, a tab, field count.");
    fields = app.add_subcommand(
        "fields", "List a form's fields: position, type code, type name, label, type hint (tab-separated).");
    fields->add_option("FORM", fieldsForm, "Form title, in any letter case")->required();
    fields->add_flag("--json", fieldsJson, "Print one JSON object: position, label, typeCode, typeName, hint");
    templ = app.add_subcommand("template", "Print the Data Extract Template of a form, or with --csv an empty "
                                           "sheet whose header row is the fields' labels.");
    templ->add_option("FORM", templateForm, "Form title, in any letter case")->required();
    templ->add_option("POSITION", positions,
                      "Positions (from 1) of the fields the extract supplies (with --csv: the columns, in this "
                      "order; none: every field)");
    // The handle is kept so that --delimiter can require --csv.
    CLI::Option* csv = templ->add_flag(
        "--csv", templateCsv, "Print an empty CSV sheet for ovdm from-sheet instead of the template");
    templ->add_option("--delimiter", templateDelimiter,
                      "With --csv: , ; | or tab (default: ; where the decimal separator is \",\", else ,)")
        ->type_name("CHAR")
        ->needs(csv);
    // The regional settings may also follow the command: they choose the delimiter.
    templ->fallthrough();
}

void CommandLine::DefineExtractCommands()
{
    // Marks these options as convert's; check's options are left as their defaults set them.
    convert.options.convert = true;
    convert.command = app.add_subcommand(
        "convert", "Verify a data extract and write its import file beside it; record its folder for Orvane.");
    // One element is made before parsing so that front() exists for CLI11 to bind EXTRACT to.
    convert.files.resize(1);
    convert.command->add_option("EXTRACT", convert.files.front(), "The data extract file")->required();
    AddReportOptions(convert);

    check.command = app.add_subcommand("check", "Verify data extracts; write nothing.");
    check.command
        ->add_option("EXTRACT", check.files, "Data extract files, checked in turn; - reads standard input")
        ->required();
    // --all only sets allFaults; the help text says every problem is reported by default anyway.
    check.command->add_flag("--all", check.options.allFaults,
                            "Accepted as before: every problem is reported by default");
    AddReportOptions(check);
}

RegionalOptions CommandLine::Regional() const
{
    // An option left out becomes nullopt and keeps the locale's value; one given even as an empty
    // text carries that text, which ApplyRegionalOptions then rejects.
    const auto given = [](const CLI::Option* option, const std::string& text) {
        return option->count() != 0 ? std::optional<std::string>(text) : std::nullopt;
    };
    return {given(decimalSeparator, decimalSeparatorText), given(dateSeparator, dateSeparatorText),
            given(dateOrder, dateOrderText)};
}

// Every option of `app` and its commands: "--name" and "-n".
std::vector<std::string> AllOptionNames(const CLI::App& app)
{
    std::vector<std::string> names;
    std::vector<const CLI::App*> apps{&app};
    // The filter accepts every subcommand, so all direct subcommands are searched along with the
    // top level.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        apps.push_back(sub);
    // A name counts as known if any command defines it, wherever it stands on the line.
    for (const CLI::App* a : apps)
        for (const CLI::Option* option : a->get_options()) {
            for (const std::string& l : option->get_lnames())
                names.push_back("--" + l);
            for (const std::string& s : option->get_snames())
                names.push_back("-" + s);
        }
    return names;
}

// True when the option `name` (as written, without "=VALUE") takes a value,
// so that the next argument is its value whatever it looks like.
bool TakesValue(const CLI::App& app, std::string_view name)
{
    // get_expected_max is 0 for flags, so only options that read a value make this true.
    std::vector<const CLI::App*> apps{&app};
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        apps.push_back(sub);
    for (const CLI::App* a : apps)
        for (const CLI::Option* option : a->get_options())
            if (option->check_name(std::string(name)) && option->get_expected_max() != 0)
                return true;
    return false;
}

// The first argument that looks like an option but is none of ovdm's, with
// the nearest option name when one is near enough.
std::optional<UsageError> UnknownOption(const CLI::App& app, int argc, const char* const argv[])
{
    // Example: "--max-problem=5" is cut to "--max-problem", which is not a known name, so the
    // nearest name, when near enough, is suggested.
    const std::vector<std::string> names = AllOptionNames(app);
    const std::vector<std::string_view> candidates(names.begin(), names.end());
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        // A lone "-" (standard input) and plain words are not options.
        if (arg.size() < 2 || arg[0] != '-')
            continue;
        const std::string_view name = arg.substr(0, arg.find('='));
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            // A value is skipped only when it stands in the next argument; with "=VALUE" it is
            // already part of this one.
            if (name.size() == arg.size() && TakesValue(app, name))
                ++i;
            continue;
        }
        UsageError e{"unknown option \"" + EscapeForTerminal(name) + "\"", ""};
        const std::string_view nearest = NearestText(name, candidates);
        if (!nearest.empty()) {
            e.reason += "; did you mean \"" + std::string(nearest) + "\"?";
            e.suggestion = nearest;
        } else {
            e.reason += "; ovdm --help lists the options";
        }
        return e;
    }
    return std::nullopt;
}

// Parses the arguments into `line`. Returns the exit status when the
// arguments ask for no run (help, version); throws UsageError.
std::optional<int> ParseArguments(CommandLine& line, int argc, const char* const argv[], std::ostream& out)
{
    try {
        // CLI11's help and version exceptions derive from ParseError, so they are caught before
        // it.
        line.app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << line.app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << line.app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << '\n';
        return 0;
    } catch (const CLI::ParseError& e) {
        // CLI11 tells of an unknown option before a command as a missing command.
        if (std::optional<UsageError> unknown = UnknownOption(line.app, argc, argv))
            throw *unknown;
        // Only the first line of CLI11's message is kept, escaped because it may quote the user's
        // arguments.
        throw UsageError{EscapeForTerminal(FirstLine(e.what())), ""};
    }
    return std::nullopt;
}

// Takes the report options' texts into `options`; a count that is not a
// whole number of 0 or more is a usage error.
void ApplyReportOptions(const ReportOptionTexts& texts, ExtractCommandOptions& options)
{
    // Set even when no count is given, so the warnings choice always follows --no-warnings.
    options.withWarnings = !texts.noWarnings;
    if (texts.maxProblems.empty())
        return;
    // At most 18 digits keeps the value below 10^18, so stoull cannot overflow; "-1" and "5x"
    // fail, "05" is read as 5.
    const bool digits = texts.maxProblems.size() <= 18
                        && texts.maxProblems.find_first_not_of("0123456789") == std::string::npos;
    if (!digits)
        throw UsageError{"--max-problems takes a whole number of 0 or more, not \""
                             + EscapeForTerminal(texts.maxProblems) + "\"",
                         ""};
    // Per the option's help text, 0 lists every problem.
    options.maxProblems = std::stoull(texts.maxProblems);
}

// Runs the command that `line` holds, parsed and checked.
int RunCommand(CommandLine& line, std::ostream& out, std::ostream& err, const CliEnvironment& env)
{
    // The csv form of template is tested before the plain form, since both have templ parsed.
    if (line.app.got_subcommand("forms"))
        ListForms(out);
    else if (line.fields->parsed())
        ListFields(line.fieldsForm, line.fieldsJson, out);
    else if (line.templ->parsed() && line.templateCsv)
        PrintSheetTemplate(line.templateForm, line.positions, line.templateDelimiter,
                           env.settings.regional.decimalSeparator, out);
    else if (line.templ->parsed())
        PrintTemplate(line.templateForm, line.positions, out);
    else if (line.convert.command->parsed() && line.convert.files.front() == "-")
        throw UsageError{"convert writes the import file beside the extract, so it takes a file, not \"-\" "
                         "(ovdm check - reads standard input)",
                         ""};
    else if (line.convert.command->parsed())
        return RunExtractCommands(line.convert.options, line.convert.files, out, err, env);
    else if (line.check.command->parsed())
        return RunExtractCommands(line.check.options, line.check.files, out, err, env);
#ifdef OV_WITH_SHEETS
    else if (line.fromSheet->Parsed())
        return line.fromSheet->Run(out, err, env);
#endif
    // The listing and template commands fall through here, handing status 0 to FinishOutput.
    return FinishOutput(0, out, err, env);
}

// Positionals have no long name and are skipped; the third field tells whether the option reads a
// value, and only --date-order gets a fixed list of values.
std::vector<CliOptionWords> OptionWords(const CLI::App& app)
{
    std::vector<CliOptionWords> words;
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_lnames().empty())
            continue; // a positional
        CliOptionWords w{"--" + option->get_lnames().front(), {}, option->get_expected_max() != 0};
        if (w.name == "--date-order")
            w.values.assign(kDateOrders.begin(), kDateOrders.end());
        words.push_back(std::move(w));
    }
    return words;
}

} // namespace

CliEnvironment SystemCliEnvironment()
{
    CliEnvironment env;
    // Settings come from the system; regional options are applied later, to a copy, in RunCli.
    env.settings = SystemVerifySettings();
    env.standardInput = &std::cin;
    env.outputIsTerminal = IsTerminal(stdout);
    return env;
}

// Returns an empty text on success or the reason of the first bad option; options checked before
// it have already been written into settings.
std::string ApplyRegionalOptions(const RegionalOptions& options, RegionalSettings& settings)
{
    if (const auto& d = options.decimalSeparator) {
        // The amount normalisers remove "$", "+" (and "-"), so none of them can separate decimals.
        if (d->size() != 1 || !IsAsciiPunctuation((*d)[0]) || std::string_view("$+-").find((*d)[0]) != std::string_view::npos)
            return "--decimal-separator takes one punctuation character other than $, + and - (such as . or ,), "
                   "not \""
                   + EscapeForTerminal(*d) + "\"";
        settings.decimalSeparator = (*d)[0];
    }
    if (const auto& d = options.dateSeparator) {
        if (d->size() != 1 || !IsAsciiPunctuation((*d)[0]))
            return "--date-separator takes one punctuation character (such as /, . or -), not \""
                   + EscapeForTerminal(*d) + "\"";
        settings.dateSeparator = (*d)[0];
    }
    if (const auto& order = options.dateOrder) {
        // Letter case is ignored: "dmy" becomes "DMY", found at index 1, which maps to
        // DayMonthYear.
        const std::string upper = UpperCaseAscii(*order);
        const auto* found = std::find(kDateOrders.begin(), kDateOrders.end(), upper);
        if (found == kDateOrders.end())
            return "--date-order takes MDY, DMY or YMD, not \"" + EscapeForTerminal(*order) + "\"";
        constexpr std::array<DateOrder, 3> kOrders = {DateOrder::MonthDayYear, DateOrder::DayMonthYear,
                                                      DateOrder::YearMonthDay};
        settings.dateOrder = kOrders[static_cast<std::size_t>(found - kDateOrders.begin())];
    }
    return {};
}

std::vector<CliCommandWords> CommandLineWords()
{
    // A fresh CommandLine supplies the definitions; the first entry, with an empty name, holds the
    // top-level options.
    const CommandLine line;
    std::vector<CliCommandWords> words{{"", OptionWords(line.app)}};
    for (const CLI::App* sub : line.app.get_subcommands([](const CLI::App*) { return true; }))
        words.push_back({sub->get_name(), OptionWords(*sub), sub->get_fallthrough()});
    return words;
}

int RunCli(int argc, const char* const argv[], std::ostream& out, std::ostream& err, const CliEnvironment& env)
{
    // Built before the argument count test so that the help text exists for a bare call.
    CommandLine line;
    const bool json = JsonWanted(argc, argv);
    const std::string word = CommandWord(argc, argv);
    // Without arguments the help goes to standard error with status 2, as the footer states.
    if (argc <= 1) {
        err << line.app.help();
        return 2;
    }
    try {
        // A command word is checked before CLI11 parses, so a wrong command gets ovdm's reason.
        // Example: in "ovdm --date-ordr DMY check x", "DMY" is taken for the command, but
        // "--date-ordr" is reported instead.
        if (!word.empty() && !IsCommand(word)) {
            // A mistyped option before the command may have taken its value for the command.
            if (std::optional<UsageError> unknown = UnknownOption(line.app, argc, argv))
                throw *unknown;
            throw UnknownCommand(word);
        }
        if (const std::optional<int> status = ParseArguments(line, argc, argv, out))
            return FinishOutput(*status, out, err, env);
        // Regional options change a copy, so the caller's environment is left as it was.
        CliEnvironment runEnv = env;
        if (std::string reason = ApplyRegionalOptions(line.Regional(), runEnv.settings.regional); !reason.empty())
            throw UsageError{std::move(reason), ""};
        // Both are applied whichever command ran; an unused command's texts stay empty and only
        // set withWarnings.
        ApplyReportOptions(line.convert.texts, line.convert.options);
        ApplyReportOptions(line.check.texts, line.check.options);
        return RunCommand(line, out, err, runEnv);
    } catch (const UsageError& e) {
        // The word as typed is passed as the command; the JSON report names it only for check and
        // convert.
        return ReportUsageError(e, json, word, out, err);
    }
}

// Maps an escaped exception to a message and a status: ReadFailure gives 2 with a prefix, out of
// memory, any other std::exception and anything else give 3.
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
        // Writing may itself throw, and the function is noexcept, so the write is guarded.
        err << "ovdm: " << prefix << reason << '\n' << std::flush;
    } catch (...) {
        // Nothing is left to tell the failure with; the status still does.
    }
    return status;
}

} // namespace ov
