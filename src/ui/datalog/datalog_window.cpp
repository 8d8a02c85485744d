/*
 * Builds the datalog dialog and runs a datalog from it. The constructor makes the controls and
 * connects them; Form_Load then fills in the defaults and picks the directory, so it has to come
 * before a run. A press of the start button copies the settings from the controls and carries out
 * the whole run inside that click, while RunHooks lets events through so that the window still
 * answers. The button's caption is the run flag: a cancel press or a close puts the start text
 * back, and the run ends when it next asks. The paths collected on the way go to the noise window
 * through the Analyze button.
 */
#include "ui/datalog/datalog_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "datalog/datalog_run.h"
#include "program/every_sample_datalog.h"
#include "ui/analysis/noise_window.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/window_support.h"

namespace kyrin {

namespace {

// The first two captions are compared with the button's text as well as shown, so code that
// changes the caption has to use these constants.
const QString StartCaption = QStringLiteral("Start Datalog");
const QString CancelCaption = QStringLiteral("Cancel Datalog");
const QString InProgressText = QStringLiteral("D A T A L O G    I N    P R O G R E S S");

void MakeBold(QWidget& w) {
    QFont font = w.font();
    font.setBold(true);
    w.setFont(font);
}

// A frame with a bold title over controls in the window's own font.
void BoldTitleOnly(QGroupBox& frame) {
    // Qt hands a frame's font down to its children, so the controls must already be in the frame:
    // one added after this call would come out bold.
    MakeBold(frame);
    for (QWidget* child : frame.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child that was given a font of its own keeps it.
        if (child->testAttribute(Qt::WA_SetFont)) continue;
        QFont plain = child->font();
        plain.setBold(false);  // set explicitly, or the frame's bold would be inherited
        child->setFont(plain);
    }
}

std::string Text(const QLineEdit* box) {
    return S(box->text());
}

}  // namespace

// The run's view of the window: the file-number box, the event pass and the caption as run flag.
class DatalogWindow::RunHooks final : public DatalogRunHooks {
  public:
    explicit RunHooks(DatalogWindow& w) : w_(w) {}
    void ShowFileNumber(int64_t file) override { w_.txtFileNum->setText(QString::number(file)); }
    void DoEvents() override { w_.env_.toolkit.DoEvents(); }
    // True as soon as the caption is the start text again, whether cmdStartDatalog_Click or
    // reject() put it there.
    bool EndRequested() override { return w_.cmdStartDatalog->text() == StartCaption; }
    void FileWritten(int64_t file) override {
        // The path is put together from stem_ as it stands now. That matches the run's settings
        // because the File Name box is disabled until the run ends.
        w_.written_.push_back(w_.directory_ / DatalogFileName(w_.stem_, file, format_));
        // Empty in a plain run, and calling an empty std::function throws, hence the test.
        if (fileWritten_) fileWritten_(file);
    }

    // Has to be set before the run starts, since FileWritten builds the file names with it.
    DatalogFormat format_;
    std::function<void(int64_t)> fileWritten_;  // the every-sample run's time stamps follow

  private:
    DatalogWindow& w_;
};

DatalogWindow::DatalogWindow(AppEnvironment& env, QWidget* owner) : QDialog(owner), env_(env), owner_(owner) {
    setObjectName("frmDatalog");
    setWindowTitle("Datalog Control");
    UseFixedDialogBorder(*this);

    auto* left = new QVBoxLayout;
    left->addWidget(BuildFileSetup());
    left->addWidget(BuildFileInformation());
    left->addWidget(BuildDataFormat());
    chkEverySample = MakeCheckBox(this, "chkEverySample", "Every sample");
    left->addWidget(chkEverySample);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(BuildDataSelection(), 0, Qt::AlignTop);

    cmdStartDatalog = MakeButton(this, "cmdStartDatalog", StartCaption);
    MakeBold(*cmdStartDatalog);
    cmdStartDatalog->setMinimumHeight(36);
    cmdAnalyze = MakeButton(this, "cmdAnalyze", "Analyze");
    cmdAnalyze->setMinimumHeight(36);
    // Stays off until a run has written at least one file; RunDatalog switches it.
    cmdAnalyze->setEnabled(false);
    lblRunSummary = MakeLabel(this, "lblRunSummary", "");
    lblRunSummary->setAccessibleName("Run Summary");
    ExposeShownText(*lblRunSummary);
    lblRunSummary->hide();
    LBLDatalogInProgress = MakeLabel(this, "LBLDatalogInProgress", InProgressText);
    LBLDatalogInProgress->setAlignment(Qt::AlignCenter);
    // Without this a label does not paint its palette's Window colour, and the tint set below
    // would not show.
    LBLDatalogInProgress->setAutoFillBackground(true);
    QPalette palette = LBLDatalogInProgress->palette();
    palette.setColor(QPalette::Window, QColor(255, 224, 192));
    LBLDatalogInProgress->setPalette(palette);
    LBLDatalogInProgress->setMinimumHeight(28);
    ExposeShownText(*LBLDatalogInProgress);
    // Hidden, the label keeps its room, so the window does not jump when a run starts.
    QSizePolicy keepRoom = LBLDatalogInProgress->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    LBLDatalogInProgress->setSizePolicy(keepRoom);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdStartDatalog, 1);
    buttons->addWidget(cmdAnalyze);
    layout->addLayout(buttons);
    layout->addWidget(LBLDatalogInProgress);
    layout->addWidget(lblRunSummary);
    // The window follows its layout's size and cannot be resized by hand. It grows when the run
    // summary appears, because that label, unlike the progress label, keeps no room while hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // textChanged also fires when the program sets a text, so the defaults from Form_Load pass
    // through the same handlers as typing. The connections come after the Build methods because
    // those create the boxes.
    connect(txtSamplesPerFile, &QLineEdit::textChanged, this, [this] { txtSamplesPerFile_Change(); });
    connect(txtSampleDelay, &QLineEdit::textChanged, this, [this] { txtSampleDelay_Change(); });
    connect(txtFilesPerSession, &QLineEdit::textChanged, this, [this] { txtFilesPerSession_Change(); });
    connect(txtDirectory, &QLineEdit::textChanged, this, [this] { txtDirectory_Change(); });
    connect(txtFileName, &QLineEdit::textChanged, this, [this] { txtFileName_Change(); });
    connect(cmdStartDatalog, &QPushButton::clicked, this, [this] { cmdStartDatalog_Click(); });
    connect(chkEverySample, &QCheckBox::toggled, this, [this] { chkEverySample_Click(); });
    connect(cmdAnalyze, &QPushButton::clicked, this, [this] { cmdAnalyze_Click(); });
    SetReadingTabOrder(*this);
}

QGroupBox* DatalogWindow::BuildFileSetup() {
    QGroupBox* frame = MakeFrame(this, "FrameFileSetup", "FILE SETUP");
    auto* grid = new QGridLayout(frame);
    // Adds one captioned box per grid row and returns it. The label's object name is the box's
    // name with "Label" added, as in "txtSampleDelayLabel".
    const auto row = [&](int r, const char* name, const char* caption) {
        QLabel* label = MakeLabel(frame, QString(name) + "Label", caption);
        QLineEdit* box = MakeCaptionedBox(frame, name, *label, Qt::AlignRight | Qt::AlignVCenter);
        box->setFixedWidth(110);
        grid->addWidget(label, r, 0);
        grid->addWidget(box, r, 1);
        return box;
    };
    txtSamplesPerFile = row(0, "txtSamplesPerFile", "Samples per File");
    txtSampleDelay = row(1, "txtSampleDelay", "Sample Delay msec");
    txtFilesPerSession = row(2, "txtFilesPerSession", "Files per Session");
    BoldTitleOnly(*frame);
    return frame;
}

QGroupBox* DatalogWindow::BuildFileInformation() {
    QGroupBox* frame = MakeFrame(this, "FrameFileInformation", "FILE INFORMATION");
    auto* grid = new QGridLayout(frame);
    QLabel* directoryLabel = MakeLabel(frame, "lblDirectory", "Directory");
    txtDirectory = MakeCaptionedBox(frame, "txtDirectory", *directoryLabel);
    txtDirectory->setMinimumWidth(260);
    QLabel* nameLabel = MakeLabel(frame, "lblFileName", "File Name");
    txtFileName = MakeCaptionedBox(frame, "txtFileName", *nameLabel);
    QLabel* numberLabel = MakeLabel(frame, "lblFileNum", "File Number");
    txtFileNum = MakeCaptionedBox(frame, "txtFileNum", *numberLabel, Qt::AlignRight | Qt::AlignVCenter);
    txtFileNum->setText("1");
    txtFileNum->setFixedWidth(110);
    lblFext = MakeLabel(frame, "lblFext", ".csv");
    lblFext->setAccessibleName("File Extension");
    ExposeShownText(*lblFext);
    grid->addWidget(directoryLabel, 0, 0);
    grid->addWidget(txtDirectory, 0, 1, 1, 2);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(txtFileName, 1, 1, 1, 2);
    grid->addWidget(numberLabel, 2, 0);
    grid->addWidget(txtFileNum, 2, 1);
    grid->addWidget(lblFext, 2, 2);
    BoldTitleOnly(*frame);
    MakeBold(*lblFext);
    return frame;
}

QGroupBox* DatalogWindow::BuildDataFormat() {
    QGroupBox* frame = MakeFrame(this, "FrameDataFormat", "Data Format");
    auto* row = new QHBoxLayout(frame);
    // The two options share a parent, so checking one clears the other, and SettingsFromControls
    // needs to read just OpLSB.
    OpUnits = MakeOption(frame, "OpUnits", "Scaled Units");
    OpLSB = MakeOption(frame, "OpLSB", "LSB's");
    row->addWidget(OpUnits);
    row->addWidget(OpLSB);
    row->addStretch();
    BoldTitleOnly(*frame);
    return frame;
}

QGroupBox* DatalogWindow::BuildDataSelection() {
    QGroupBox* frame = MakeFrame(this, "FrameDataSelection", "DATA SELECTION");
    auto* column = new QVBoxLayout(frame);
    // Each box is stored under its channel's row, not its place on the screen. SetInputsEnabled
    // and SettingsFromControls use every slot from 1 up without a null test, so the channels have
    // to fill all of those.
    for (const DatalogChannel& c : DatalogChannels) {
        const auto k = static_cast<size_t>(c.row);
        CheckReg[k] =
            MakeCheckBox(frame, ArrayName("CheckReg", c.row),
                         QString::fromUtf8(c.boxLabel.data(), static_cast<qsizetype>(c.boxLabel.size())));
        column->addWidget(CheckReg[k]);
    }
    // One channel is ticked from the start, because cmdStartDatalog_Click refuses a run with none.
    CheckReg[XGYRO_OUT]->setChecked(true);
    BoldTitleOnly(*frame);
    return frame;
}

void DatalogWindow::Form_Load() {
    txtSamplesPerFile->setText(DefaultSamplesPerFileText);
    txtSampleDelay->setText(DefaultSampleDelayText);
    txtFilesPerSession->setText(DefaultFilesPerSessionText);
    const std::filesystem::path programDirectory = env_.system.ProgramDirectory();
    std::error_code ignored;
    // The error_code form of current_path does not throw: on failure it gives an empty path, and
    // the choice is made with that.
    directory_ = ChooseDatalogDirectory(programDirectory, std::filesystem::current_path(ignored),
                                        files_.CanWriteIn(programDirectory));
    // directory_ has to be set before the box, because txtDirectory_Change puts back any text that
    // differs from it.
    txtDirectory->setText(Q(directory_.string()));
    // Set directly as well, since textChanged stays silent when the box already holds this text.
    stem_ = DefaultStem;
    txtFileName->setText(DefaultStem);
    // The number is for display: SetInputsEnabled leaves this box out, so it stays disabled, and
    // the run changes it through ShowFileNumber.
    txtFileNum->setEnabled(false);
    LBLDatalogInProgress->hide();
    if (owner_) {
        // ckLoop is a check box of the owner's window, found by its object name; an owner without
        // one is left alone.
        if (auto* loop = owner_->window()->findChild<QCheckBox*>("ckLoop")) loop->setChecked(false);
    }
    lblFext->setText(Q(DatalogFormatFor(env_.ctx.services.locale).extension));
    OpUnits->setChecked(true);
    CentreOnOwner();
}

void DatalogWindow::CentreOnOwner() {
    if (!owner_) return;
    // Gives the window its final size first; the position below is worked out from that size.
    adjustSize();
    const QRect ownerFrame = owner_->window()->frameGeometry();
    // Half the window's size is taken from the owner's centre to get the top left corner: a centre
    // of (500, 400) and a 400 by 300 window give (300, 250).
    move(ownerFrame.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

char DatalogWindow::DecimalSeparator() const {
    return env_.ctx.services.locale.DecimalSeparator();
}

void DatalogWindow::txtSamplesPerFile_Change() {
    // The correction returns a text just when the entry has to change; an acceptable entry is left
    // untouched, cursor included.
    if (const auto text = SamplesPerFileCorrection(Text(txtSamplesPerFile), DecimalSeparator()))
        txtSamplesPerFile->setText(Q(*text));  // raises this handler again, which then passes
}

void DatalogWindow::txtSampleDelay_Change() {
    if (const auto text = SampleDelayCorrection(Text(txtSampleDelay), DecimalSeparator()))
        txtSampleDelay->setText(Q(*text));
}

void DatalogWindow::txtFilesPerSession_Change() {
    if (const auto text = FilesPerSessionCorrection(Text(txtFilesPerSession), DecimalSeparator()))
        txtFilesPerSession->setText(Q(*text));
}

void DatalogWindow::txtDirectory_Change() {
    const QString shown = Q(directory_.string());
    // Makes the box read-only in effect: typed text is replaced by directory_ at once. The setText
    // raises this handler again, which then finds both equal and stops.
    if (txtDirectory->text() != shown) txtDirectory->setText(shown);
}

void DatalogWindow::txtFileName_Change() {
    stem_ = Text(txtFileName);
}

void DatalogWindow::cmdStartDatalog_Click() {
    // This test also runs on a cancel press. It passes there, because the channel boxes are
    // disabled during a run and still hold the selection that started it.
    if (!AnyChannelSelected(SettingsFromControls().channels)) {
        env_.toolkit.Report(Outcome::Failure(MessageKey::DatalogNoChannel));
        return;
    }
    if (cmdStartDatalog->text() == StartCaption) {
        if (running_) return;  // a second press after the end was asked for, before the run saw it
        // The caption has to change before the run starts, or EndRequested would be true the first
        // time it is asked.
        SetCaption(*cmdStartDatalog, CancelCaption);
        // Returns when the run is over. A cancel press arrives in a nested call of this handler,
        // let in by DoEvents.
        RunDatalog();
    } else if (cmdStartDatalog->text() == CancelCaption) {
        // Nothing is stopped here; the run sees the caption at its next EndRequested and ends by
        // itself.
        SetCaption(*cmdStartDatalog, StartCaption);
    }
}

void DatalogWindow::chkEverySample_Click() {
    // With every sample kept the delay plays no part, so its box is disabled. During a run
    // SetInputsEnabled has charge of it and applies the same rule at the end.
    if (!running_) txtSampleDelay->setEnabled(!chkEverySample->isChecked());
}

void DatalogWindow::RunDatalog() {
    Context& ctx = env_.ctx;
    running_ = true;
    const DatalogFormat format = DatalogFormatFor(ctx.services.locale);
    // A copy taken before the run; the run works from this and not from the controls.
    DatalogSettings settings = SettingsFromControls();
    LBLDatalogInProgress->show();
    lblRunSummary->hide();
    lblRunSummary->clear();
    // Cleared so that Analyze gets the files of this run alone.
    written_.clear();
    cmdAnalyze->setEnabled(false);
    SetInputsEnabled(false);

    RunHooks hooks(*this);
    hooks.format_ = format;
    if (chkEverySample->isChecked()) {
        RunEverySample(settings, format, hooks);
    } else {
        RegisterSampler sampler(ctx.device.Registers, ctx.device.LastRead, settings.channels, settings.lsb,
                                format, LinkReadiness(ctx.device.AppSettings, ctx.device.Cards));
        RunDatalogFiles(settings, format, directory_, sampler, hooks,
                        {ctx.services.clock, ctx.services.delay, ctx.services.locale, env_.toolkit, files_});
    }

    LBLDatalogInProgress->hide();
    // Needed for a run that came to its own end, where the caption still says cancel; after a
    // cancel press it changes nothing.
    SetCaption(*cmdStartDatalog, StartCaption);
    SetInputsEnabled(true);
    cmdAnalyze->setEnabled(!written_.empty());
    running_ = false;
    // Carries out the close that reject() put off. running_ is already false and the controls are
    // no longer needed, so the base class can close the dialog directly.
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        QDialog::reject();
    }
}

void DatalogWindow::RunEverySample(const DatalogSettings& plain, const DatalogFormat& format,
                                   RunHooks& hooks) {
    Context& ctx = env_.ctx;
    // Changes a copy, so the caller's settings keep the delay that was entered.
    DatalogSettings settings = plain;
    settings.sampleDelayMs = 0;  // the sensor's own rate paces the samples
    // Messages are gathered here and shown after the run, so that no message box holds up the
    // sampling. The callbacks refer to this list, so it has to outlive the sampler.
    std::vector<std::string> notices;
    const std::function<bool()> ready = LinkReadiness(ctx.device.AppSettings, ctx.device.Cards);
    Clock& clock = ctx.services.clock;
    EverySampleDatalog sampler(
        ctx, settings, format, directory_, files_, [ready] { return !ready(); },
        EverySampleNotices{[&notices](const std::string& name, const std::string& reason) {
                               notices.push_back("The time stamps could not be written to " + name + ": " +
                                                 reason);
                           },
                           [&notices](double seconds) {
                               notices.push_back("No new sample came from the sensor in " +
                                                 QString::number(seconds, 'f', 1).toStdString() +
                                                 " s; the run ended there.");
                           }},
        [&clock](double seconds) { clock.Rest(seconds); });
    // RunHooks::FileWritten records the path first and then passes the file number on to the
    // sampler through this function.
    hooks.fileWritten_ = [&sampler](int64_t file) { sampler.FileWritten(file); };
    RunDatalogFiles(settings, format, directory_, sampler, hooks,
                    {ctx.services.clock, ctx.services.delay, ctx.services.locale, env_.toolkit, files_});
    // The hooks belong to RunDatalog and outlive the sampler, so the function that refers to it is
    // removed before it goes.
    hooks.fileWritten_ = nullptr;
    // Called once the run is over and before the notices are shown, so a notice raised while
    // finishing would still appear.
    const CaptureSummary summary = sampler.Finish();
    // Counts of 1000, 2 and 0 read "Samples kept 1000, missed 2, repeated 0".
    lblRunSummary->setText(QStringLiteral("Samples kept %1, missed %2, repeated %3")
                               .arg(summary.Kept)
                               .arg(summary.Missed)
                               .arg(summary.Duplicates));
    lblRunSummary->show();
    for (const std::string& notice : notices)
        env_.toolkit.MessageBox(notice, std::nullopt, MessageIcon::Exclamation);
}

void DatalogWindow::cmdAnalyze_Click() {
    if (written_.empty()) return;
    NoiseWindow window(env_, this);
    window.Form_Load();
    window.OpenFiles(written_);
    env_.toolkit.ShowModal(window);
}

// Qt brings both Escape and the close box here. Returning with the dialog still visible makes Qt
// ignore the close, so the window stays until RunDatalog closes it.
void DatalogWindow::reject() {
    if (running_) {
        // The run needs the controls until it ends: end it as a cancel press would, close after.
        SetCaption(*cmdStartDatalog, StartCaption);
        closeAfterRun_ = true;
        return;
    }
    QDialog::reject();
}

void DatalogWindow::SetInputsEnabled(bool enabled) {
    // Counts from 1, as SettingsFromControls does, so slot 0 is touched in neither. The start
    // button is not in these lists, because it has to stay usable for the cancel press.
    for (size_t k = 1; k < CheckReg.size(); ++k) CheckReg[k]->setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{OpUnits, OpLSB, txtSamplesPerFile, txtFilesPerSession,
                                                      txtDirectory, txtFileName, chkEverySample})
        w->setEnabled(enabled);
    // Both conditions have to hold: after a run with "Every sample" ticked, the other inputs come
    // back but the delay box stays disabled.
    txtSampleDelay->setEnabled(enabled && !chkEverySample->isChecked());
}

DatalogSettings DatalogWindow::SettingsFromControls() const {
    DatalogSettings s;
    s.stem = stem_;
    // The entry is turned into a number with the limit given once more here, so the settings do
    // not rest on the text handlers alone.
    s.samplesPerFile = CountFromEntry(Text(txtSamplesPerFile), MaxSamplesPerFile);
    s.sampleDelayMs = DelayFromEntry(Text(txtSampleDelay));
    s.filesPerSession = CountFromEntry(Text(txtFilesPerSession), MaxFilesPerSession);
    s.lsb = OpLSB->isChecked();
    // Ticks are copied slot by slot, so channels uses the same row numbers as CheckReg.
    for (size_t k = 1; k < CheckReg.size(); ++k) s.channels[k] = CheckReg[k]->isChecked();
    return s;
}

}  // namespace kyrin
