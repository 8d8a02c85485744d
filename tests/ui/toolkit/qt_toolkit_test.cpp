#include "ui/toolkit/qt_toolkit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "support/ui/qt_test_toolkit.h"

namespace kyrin {
namespace {

struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QString buttonText;
};

// Reads the open message box once the modal loop runs, then presses its button.
SeenBox ShowAndRead(QtToolkit& toolkit, const std::string& text, const std::optional<std::string>& title,
                    MessageIcon icon) {
    SeenBox seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), int(box->buttons().size()),
                box->buttons().value(0) ? box->buttons().value(0)->text() : QString()};
        box->buttons().value(0)->click();
    });
    toolkit.MessageBox(text, title, icon);
    return seen;
}

TEST(QtToolkit, MessageBoxHasOneOkButtonTheGivenTitleAndIcon) {
    QtToolkit toolkit("Kyrin App");
    const auto plain = ShowAndRead(toolkit, "No USB Buffers Found", std::nullopt, MessageIcon::None);
    EXPECT_EQ(plain.title, "Kyrin App");
    EXPECT_EQ(plain.text, "No USB Buffers Found");
    EXPECT_EQ(plain.icon, QMessageBox::NoIcon);
    EXPECT_EQ(plain.buttons, 1);
    EXPECT_EQ(QString(plain.buttonText).remove('&'), "OK");

    const auto named = ShowAndRead(toolkit, "x", std::string("Error"), MessageIcon::Exclamation);
    EXPECT_EQ(named.title, "Error");
    EXPECT_EQ(named.icon, QMessageBox::Warning);
    EXPECT_EQ(ShowAndRead(toolkit, "x", std::string(), MessageIcon::None).title, "");
}

TEST(QtToolkit, BusyPointerIsSetOnceAndRestored) {
    QtToolkit toolkit("t");
    toolkit.SetBusy(true);
    toolkit.SetBusy(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    toolkit.SetBusy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtToolkit, ShowModalReturnsWhenTheWindowIsHiddenAndCanBeEnteredAgain) {
    QtToolkit toolkit("t");
    QDialog window;
    int inner = 0;
    // While the first showing is still on the stack, the window is hidden and shown again.
    QTimer::singleShot(0, [&] {
        window.hide();
        QTimer::singleShot(0, [&] {
            ++inner;
            window.hide();
        });
        toolkit.ShowModal(window);
    });
    toolkit.ShowModal(window);
    EXPECT_EQ(inner, 1);
    EXPECT_FALSE(window.isVisible());
}

TEST(QtToolkit, WaitingPassRunsWhatIsQueuedAndReturns) {
    QtToolkit toolkit("t");
    int ran = 0;
    QTimer::singleShot(0, [&] { ++ran; });
    // The queued call wakes the dispatcher at once; the long bound is never reached.
    toolkit.WaitForEvents(60'000);
    EXPECT_EQ(ran, 1);
}

TEST(TestToolkit, RunsScriptedActionsByPassAndOnEveryPass) {
    test::TestToolkit toolkit;
    std::vector<int> seen;
    toolkit.OnDoEvents(2, [&] { seen.push_back(-2); });
    toolkit.OnEveryDoEvents([&](int pass) { seen.push_back(pass); });
    for (int i = 0; i < 3; ++i) toolkit.DoEvents();
    EXPECT_EQ(seen, (std::vector<int>{1, -2, 2, 3}));
    toolkit.ResetPasses();
    toolkit.DoEvents();
    EXPECT_EQ(toolkit.Passes(), 1);

    QDialog window;
    bool visibleDuringAction = false;
    toolkit.OnShowModal([&](QDialog& w) { visibleDuringAction = w.isVisible(); });
    toolkit.ShowModal(window);
    EXPECT_TRUE(visibleDuringAction);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace kyrin
