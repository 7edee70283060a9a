#include "ui/error_handler.h"

#include "ui/dialogs.h"
#include "ui/qt_text.h"

#include "extract/problems/extract_error.h"
#include "extract/problems/extract_messages.h"
#include "platform/platform_error.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace ov::ui {

namespace {

std::string& Title()
{
    static std::string title;
    return title;
}

} // namespace

void SetApplicationTitle(std::string title)
{
    Title() = std::move(title);
}

const std::string& ApplicationTitle()
{
    return Title();
}

std::string ProgramFileName()
{
    return QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()).toStdString();
}

void HandleCurrentException() noexcept
{
    std::string message;
    std::string details;
    std::optional<TextSpan> quoted;
    try {
        throw;
    } catch (const ESilentCancel&) {
        return;
    } catch (const ExtractError& error) {
        message = error.what();
        quoted = error.quotedSpan();
    } catch (const PlatformError& error) {
        // The box keeps the system's wording; the file and the reason go to
        // its details.
        message = error.what();
        details = error.detail();
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unknown error";
    }
    try {
        const std::string text = ErrorBoxText(message);
        QString shown;
        if (quoted && quoted->offset + quoted->length <= message.size()) {
            // The extract's bytes may be in another character set than the
            // file names and the system's text around them.
            const std::string_view all(text);
            shown = DisplayText(all.substr(0, quoted->offset))
                    + DisplayText(all.substr(quoted->offset, quoted->length))
                    + DisplayText(all.substr(quoted->offset + quoted->length));
        } else {
            shown = DisplayText(text);
        }
        MessageDlg(shown, ToQString(ApplicationTitle()), QMessageBox::Critical, QMessageBox::Ok, nullptr,
                   DisplayText(details));
    } catch (...) {
        // The box itself failed; there is nobody left to tell.
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

} // namespace ov::ui
