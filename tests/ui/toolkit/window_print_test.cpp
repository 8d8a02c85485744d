#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPrinterInfo>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/file_size_limit.h"
#include "support/ui/qt_test_toolkit.h"
#include "ui/toolkit/qt_toolkit.h"

namespace kyrin {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Page objects of a PDF file ("/Type /Page", not the "/Type /Pages" tree).
int PageCount(const std::string& pdf) {
    const std::regex page(R"(/Type\s*/Page(?![s\w]))");
    return static_cast<int>(
        std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

using test::FileSizeLimit;

class WindowPrintTest : public ::testing::Test {
  protected:
    WindowPrintTest() {
        dir = fs::temp_directory_path() /
              ("kyrin_print_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        window.setObjectName("frmSample");
        window.setWindowTitle("Sample Window");
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel("A line to print", &window));
        window.resize(320, 200);
    }
    ~WindowPrintTest() override { fs::remove_all(dir); }

    fs::path dir;
    QDialog window;
    test::TestToolkit toolkit;
    const QPrinterInfo noPrinter;
};

TEST_F(WindowPrintTest, WithoutAPrinterOffersAPdfAndWritesOnePage) {
    const fs::path file = dir / "window.pdf";
    toolkit.AnswerQuestions(true);
    toolkit.AnswerSaveDialog(file.string());
    EXPECT_TRUE(PrintWindowImage(window, toolkit, noPrinter));
    EXPECT_EQ(toolkit.Questions(), std::vector<std::string>{NoPrinterQuestion});
    ASSERT_EQ(toolkit.SaveDialogs().size(), 1u);
    EXPECT_EQ(toolkit.SaveDialogs()[0].parent, &window);
    EXPECT_EQ(toolkit.SaveDialogs()[0].suggestedName, "Sample Window.pdf");
    EXPECT_TRUE(toolkit.Messages().empty());
    const std::string pdf = Slurp(file);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(PageCount(pdf), 1);
}

TEST_F(WindowPrintTest, DecliningOrCancellingSavesNothingAndSaysNothing) {
    toolkit.AnswerSaveDialog((dir / "window.pdf").string());
    EXPECT_FALSE(PrintWindowImage(window, toolkit, noPrinter));  // the question answered No
    EXPECT_TRUE(toolkit.SaveDialogs().empty());

    toolkit.AnswerQuestions(true);
    toolkit.AnswerSaveDialog("");  // the dialog cancelled
    EXPECT_FALSE(PrintWindowImage(window, toolkit, noPrinter));
    EXPECT_EQ(toolkit.SaveDialogs().size(), 1u);
    EXPECT_TRUE(toolkit.Messages().empty());
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(WindowPrintTest, AFileThatCannotBeWrittenSaysWhy) {
    const std::string file = (dir / "missing" / "window.pdf").string();
    toolkit.AnswerQuestions(true);
    toolkit.AnswerSaveDialog(file);
    EXPECT_FALSE(PrintWindowImage(window, toolkit, noPrinter));
    ASSERT_EQ(toolkit.Messages().size(), 1u);
    EXPECT_EQ(toolkit.Messages()[0].text,
              "The image could not be saved as " + file + ": No such file or directory.");
    EXPECT_EQ(toolkit.Messages()[0].icon, MessageIcon::Exclamation);
}

TEST_F(WindowPrintTest, ASaveThatFailsPartWayKeepsTheFileThatWasThere) {
    const fs::path file = dir / "window.pdf";
    std::ofstream(file, std::ios::binary) << "an earlier image";
    toolkit.AnswerQuestions(true);
    toolkit.AnswerSaveDialog(file.string());
    {
        const FileSizeLimit full(1024);  // far less than the image needs
        EXPECT_FALSE(PrintWindowImage(window, toolkit, noPrinter));
    }
    ASSERT_EQ(toolkit.Messages().size(), 1u);
    EXPECT_EQ(toolkit.Messages()[0].text,
              "The image could not be saved as " + file.string() + ": File too large.");
    EXPECT_EQ(Slurp(file), "an earlier image");
    // Nothing half-written is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kyrin
