// The window tests' entry: umockdev's preload library loaded, one QApplication on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "emulated_devices.h"

int main(int argc, char** argv) {
    kyrin::emulated::StartAgainWithPreload(argv);
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
