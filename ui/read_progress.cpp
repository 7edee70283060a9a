#include "ui/read_progress.h"

#include "ui/error_handler.h"
#include "ui/qt_text.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace ov::ui {

namespace {

// The dialog's range: a share in thousandths, as an int holds it for any size.
constexpr int kSteps = 1000;

} // namespace

TReadProgress::TReadProgress(QWidget* parent, QString label) : parent_(parent), label_(std::move(label))
{
    clock_.start();
}

TReadProgress::~TReadProgress()
{
    delete dialog_.data();
}

bool TReadProgress::Progressed(std::uint64_t done, std::uint64_t total)
{
    if (!dialog_ && clock_.elapsed() >= ShowAfterMs) {
        dialog_ = new QProgressDialog(label_, QStringLiteral("Cancel"), 0, kSteps, parent_);
        dialog_->setObjectName(QStringLiteral("fmReadProgress"));
        dialog_->setWindowTitle(ToQString(ApplicationTitle()));
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->show();
    }
    if (!dialog_) {
        // Until the window shows, a click must not start another run inside this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    const std::uint64_t share = total == 0 ? 0 : std::min<std::uint64_t>(done, total) * kSteps / total;
    dialog_->setValue(static_cast<int>(share));
    QCoreApplication::processEvents();
    return !dialog_->wasCanceled();
}

} // namespace ov::ui
