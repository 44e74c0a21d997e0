// How the bar starts the updater and what the updater accepts: its bare name
// and exactly one of two switches. Plain C++, shared by both programs.
#pragma once

inline constexpr char UpdaterProgram[] = "updater";
// The quiet check at start-up and every minute.
inline constexpr char SilentCheckSwitch[] = "/silentall";
// The preferences dialog's immediate check, which always reports its outcome.
inline constexpr char CheckNowSwitch[] = "/checknow";
