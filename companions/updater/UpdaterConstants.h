#pragma once
// The switches the bar starts the updater with are in UpdaterSwitches.h.
#include <QLatin1StringView>

namespace UpdaterConstants {
inline constexpr QLatin1StringView Title("Zorvel Updater");
// Set to "stdout" to print what would be shown instead of showing it (a testing aid).
inline constexpr const char *ReportVariable = "ZORVEL_UPDATER_REPORT";
// Replaces the manifest address chosen at build time.
inline constexpr const char *AddressVariable = "ZORVEL_UPDATE_URL";
}
