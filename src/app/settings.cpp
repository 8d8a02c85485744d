// Placeholder until the settings file code lands.
#include "app/settings.h"
namespace kyrin {
void ReadSettings(Settings&, const std::filesystem::path&) {}
bool WriteSettings(const Settings&, const std::filesystem::path&) { return false; }
}  // namespace kyrin
