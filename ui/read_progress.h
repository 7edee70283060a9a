// A progress window for a long reading: shown once the reading has taken
// longer than a moment, with Cancel. The wait cursor alone leaves a person
// wondering whether the program hangs on a large extract.
#pragma once

#include "extract/reading/line_reader.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <cstdint>

class QProgressDialog;
class QWidget;

namespace ov::ui {

class TReadProgress final : public ReadProgress {
public:
    // `label` says what is read ("Reading payroll.txt..."); the window is
    // modal to `parent`'s application and appears only after ShowAfterMs.
    TReadProgress(QWidget* parent, QString label);
    ~TReadProgress() override;
    TReadProgress(const TReadProgress&) = delete;
    TReadProgress& operator=(const TReadProgress&) = delete;

    // Shows the share read once the window is due, lets the window's events
    // through (no other input before it shows) and answers false once Cancel
    // was pressed.
    bool Progressed(std::uint64_t done, std::uint64_t total) override;

    // How long a reading goes on before the window shows, in milliseconds.
    static inline int ShowAfterMs = 1000;

private:
    QWidget* parent_;
    QString label_;
    QElapsedTimer clock_;
    QPointer<QProgressDialog> dialog_;
};

} // namespace ov::ui
