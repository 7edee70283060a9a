// The desktop program's command-line run without a display, for the
// benchmark: the main window is created and shown off screen as the program
// entry does, with the extract as its argument; every box is answered at once.
// Exit status 0 when the import file was written, 1 otherwise.
//
//   QT_QPA_PLATFORM=offscreen desktop_road_bench EXTRACT

#include "app/main_window.h"
#include "ui/dialogs.h"
#include "ui/error_handler.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

// Answers every box with its first button and records no more than that an
// error box came up.
class AnsweringDialogs : public ov::ui::TDialogs {
public:
    QMessageBox::StandardButton ShowMessage(QWidget*, const QString& caption, const QString& text,
                                            QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                            const QString&) override
    {
        if (icon == QMessageBox::Critical || icon == QMessageBox::Warning)
            std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
    bool RunOpenDialog(ov::ui::TTopMostOpenDialog&, QWidget*) override { return false; }
    bool RunSaveDialog(ov::ui::TTopMostSaveDialog&, QWidget*) override { return false; }
    bool RunPrinterSetupDialog(ov::ui::TTopMostPrinterSetupDialog&, QPrinter&, QWidget*) override
    {
        return false;
    }
    void Beep() override {}
};

} // namespace

int main(int argc, char** argv)
{
    ov::ui::TApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: desktop_road_bench EXTRACT\n");
        return 2;
    }
    AnsweringDialogs dialogs;
    ov::ui::SetDialogs(&dialogs);
    ov::CreateForms();
    ov::Form1->CommandLineArguments = {argv[1]};
    ov::Form1->show();
    // A failed run leaves the window open: end the loop once the run is over.
    QTimer::singleShot(0, &application, [] { QApplication::quit(); });
    QApplication::exec();
    const bool failed = ov::Form1->CommandLineRunFailed();
    ov::DestroyForms();
    ov::ui::SetDialogs(nullptr);
    return failed ? 1 : 0;
}
