// The register window's profile buttons: save the sensor's settings to a file, load a file into
// the sensor, compare the sensor with a file.
#include <QPushButton>
#include <chrono>
#include <string>
#include <vector>

#include "configuration/profile.h"
#include "datalog/datalog_run.h"
#include "kyrin_version.h"
#include "program/profile_device.h"
#include "ui/configuration/profile_differences_window.h"
#include "ui/configuration/register_window.h"
#include "ui/toolkit/window_support.h"

namespace kyrin {

namespace {

// Qt's file dialogs take the filters as one string with ;; between them; the save and open dialogs
// share this one.
constexpr const char* ProfileFilter = "Profiles (*.profile);;All files (*)";

}  // namespace

// Builds the device anew at each call. Its failure test is the readiness check turned round, and
// the lambda holds that check itself, so the test can outlive this method.
ProfileDevice RegisterWindow::Profiles() const {
    Context& ctx = env_.ctx;
    // The card marks itself not ready when a transfer fails; the parallel port cannot tell.
    return ProfileDeviceOf(
        ctx, [ready = LinkReadiness(ctx.device.AppSettings, ctx.device.Cards)] { return !ready(); });
}

void RegisterWindow::ShowDifferences(const std::string& summary, const ProfileComparison& comparison,
                                     const std::string& firstName, const std::string& secondName) {
    // The window is a local, gone when this method returns, so callers may pass a temporary
    // comparison, as cmdLoadProfile_Click does.
    ProfileDifferencesWindow differences(this, summary, comparison, firstName, secondName);
    env_.toolkit.ShowModal(differences);
}

void RegisterWindow::AfterProfileTraffic() {
    // Calls the two buttons' own handlers, so the refresh does just what a press of each would do.
    cmdReadUserReg_Click();
    cmdRead_Click();
}

void RegisterWindow::cmdSaveProfile_Click() {
    const std::string path =
        env_.toolkit.AskSaveFileName(this, "Save Profile", "sensor.profile", ProfileFilter);
    if (path.empty()) return;
    const ProfileSaveResult saved =
        SaveProfile(Profiles(), path, ProfileTimestamp(std::chrono::system_clock::now()),
                    std::string("kyrin-eval ") + ProgramVersion);
    // The result brings its own text for success and failure alike; the icon alone marks the
    // failure.
    env_.toolkit.MessageBox(saved.message, "Save Profile",
                            saved.ok ? MessageIcon::None : MessageIcon::Exclamation);
}

std::optional<Profile> RegisterWindow::ChooseProfile(const char* title, const std::string& faultEnding,
                                                     std::string& path) {
    const std::vector<std::string> chosen = env_.toolkit.AskOpenFileNames(this, title, ProfileFilter, false);
    if (chosen.empty()) return std::nullopt;
    // Set before the file is checked, so `path` names the file even when no profile comes back; a
    // cancelled dialog leaves it as it was.
    path = chosen.front();
    ProfileParse parsed = ReadProfileFile(path, env_.ctx.device.Table);
    if (!parsed.profile) env_.toolkit.MessageBox(parsed.error + faultEnding, title, MessageIcon::Exclamation);
    // The profile is a member of a local, which C++ would copy on return without the explicit
    // move.
    return std::move(parsed.profile);
}

void RegisterWindow::cmdLoadProfile_Click() {
    std::string path;
    const std::optional<Profile> profile = ChooseProfile("Load Profile", "; nothing was written.", path);
    if (!profile) return;
    const ProfileDevice device = Profiles();
    const ProfileLoadResult loaded = LoadProfile(device, *profile, false);
    // Tests anyWritten, not ok: a load that fails after its first writes has changed the sensor
    // too, and the fields are to show that before any message appears.
    if (loaded.anyWritten) AfterProfileTraffic();
    // Differences are handled before the ok test, so a load with differing registers ends here and
    // does not reach the flash question.
    if (!loaded.differences.empty()) {
        // The profile's model stands on both sides, so the comparison carries register differences
        // alone.
        ShowDifferences(loaded.message, {profile->model, profile->model, loaded.differences}, "Profile",
                        "Read back");
        return;
    }
    if (!loaded.ok) {
        env_.toolkit.MessageBox(LoadMessage(loaded, path), "Load Profile", MessageIcon::Exclamation);
        return;
    }
    // The listing read again above may have lost the link: a flash update would then send nothing.
    if (device.linkFailed()) {
        env_.toolkit.MessageBox(loaded.message + " Flash not updated.", "Load Profile",
                                MessageIcon::Exclamation);
        return;
    }
    if (!env_.toolkit.AskYesNo(loaded.message + " Store the configuration in the sensor's flash memory now?"))
        return;
    // The link test afterwards is what tells of a failed update; otherwise the method ends without
    // a message.
    env_.ctx.device.Registers.SaveToFlash(FlashUpdateWaitMs);
    if (device.linkFailed())
        env_.toolkit.MessageBox("The link failed during the flash update.", "Load Profile",
                                MessageIcon::Exclamation);
}

void RegisterWindow::cmdCompareProfile_Click() {
    std::string path;
    const std::optional<Profile> profile = ChooseProfile("Compare with Profile", "", path);
    if (!profile) return;
    const SensorProfile sensor = ReadSensorProfile(Profiles());
    if (!sensor.profile) {
        env_.toolkit.MessageBox("The sensor could not be compared: " + sensor.error + ".",
                                "Compare with Profile", MessageIcon::Exclamation);
        return;
    }
    // The file goes first and the sensor second; the summary and the names given to
    // ShowDifferences rely on that order.
    const ProfileComparison comparison =
        CompareProfiles(*profile, Narrowed(*sensor.profile, *profile), env_.ctx.device.Table);
    const std::string count = RegisterCount(profile->entries.size());
    if (comparison.Equal()) {
        env_.toolkit.MessageBox("The sensor holds the " + count + " of " + path + " as the profile has them.",
                                "Compare with Profile", MessageIcon::None);
        return;
    }
    // A sensor of the other model is the first difference to tell: the table's row "model" shows it.
    std::string summary;
    if (comparison.firstModel != comparison.secondModel)
        summary = "The profile is for the " + ModelName(comparison.firstModel) + ", the sensor is a " +
                  ModelName(comparison.secondModel) + ".";
    // Both sentences can apply, so a space is added when the model sentence is already there. One
    // differing register gives "1 of the ... differs from the sensor.", three give "3 of the ...
    // differ from the sensor."
    if (!comparison.registers.empty())
        summary += (summary.empty() ? "" : " ") + std::to_string(comparison.registers.size()) + " of the " +
                   count + " of " + path + (comparison.registers.size() == 1 ? " differs" : " differ") +
                   " from the sensor.";
    ShowDifferences(summary, comparison, "Profile", "Sensor");
}

}  // namespace kyrin
