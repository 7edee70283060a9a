// Program entry of the desktop program OV2021DM.
#include "app/main_window.h"
#include "platform/process_settings.h"
#include "template/template_window.h"
#include "ui/error_handler.h"

#ifdef OV_WITH_SHEETS
#include "app/sheet_window.h"
#include "checks/text_primitives.h"
#include "ui/dialogs.h"
#include "ui/top_most_dialogs.h"

#include <QFile>
#endif

#include <QIcon>
#include <QStyleFactory>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

#ifdef OV_WITH_SHEETS
// "OV2021DM --sheet [FILE]": the spreadsheet window on FILE, or on the sheet
// the open dialog asks for; the program ends when the window closes.
int RunSheetWindow(const std::vector<std::string>& arguments)
{
    QGuiApplication::setDesktopFileName(QStringLiteral("OV2021DM-sheet"));
    std::string sheet = arguments.size() > 1 ? std::string(ov::TrimControls(arguments[1])) : std::string();
    if (sheet.empty()) {
        ov::ui::TTopMostOpenDialog open;
        open.Title = QStringLiteral("Open a Spreadsheet");
        open.Filter = QStringLiteral("Spreadsheets (*.csv;*.xlsx)|*.csv;*.xlsx|All files (*.*)|*.*");
        open.DefaultExt = QStringLiteral("csv");
        if (!open.Execute(nullptr))
            return 0;
        sheet = QFile::encodeName(open.FileName).toStdString();
    }
    ov::TfmSheet window;
    window.show();
    ov::ui::Guarded([&] { window.OpenSheet(sheet); });
    return QApplication::exec();
}
#endif

} // namespace

int main(int argc, char** argv)
{
    ov::PrepareProcessForFileOutput();
    ov::ui::TApplication application(argc, argv);
    ov::ui::SetApplicationTitle("Orvane Data Merge Module ");
    // One style everywhere, so that the controls keep their designed places.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/OV2021DM.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("OV2021DM"));

    // The arguments as the file system spells them; the application object
    // has taken out its own.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
#ifdef OV_WITH_SHEETS
    // Only this option opens the spreadsheet window: any other first
    // argument is an extract for the command-line run, which asks nothing.
    if (!arguments.empty() && arguments.front() == std::string_view("--sheet"))
        return RunSheetWindow(arguments);
#endif

    ov::CreateForms();
    ov::Form1->CommandLineArguments = arguments;
    ov::Form1->show();
    const int exitCode = QApplication::exec();
    // A calling program learns from the exit status whether its run failed.
    const bool runFailed = ov::Form1->CommandLineRunFailed();
    ov::DestroyForms();
    return runFailed ? 1 : exitCode;
}
