// What the tests of the roads through the windows start from: the program's
// settings once per test program, and for each test a temporary folder that
// is the configuration home (the registry store's file lives there) and the
// fake dialogs.
#pragma once

#include "fake_dialogs.h"

#include "ui/error_handler.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

namespace ov::test {

// The application's title, amounts read with "." whatever the machine's
// locale, and a program that goes on when a successful run closes its last
// window.
inline void StartRoadTests()
{
    ui::SetApplicationTitle("Orvane Data Merge Module ");
    qputenv("LC_ALL", "C");
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

// One test's folder and dialogs, made by the test's init and dropped by its
// cleanup once its windows are gone.
struct RoadTestScene {
    RoadTestScene() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->filePath(QStringLiteral("config")))); }

    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<FakeDialogs> dialogs = std::make_unique<FakeDialogs>();
};

} // namespace ov::test
