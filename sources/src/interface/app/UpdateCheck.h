#pragma once
// Whether a newer version of the product exists, as the installer's
// maintenance tool tells it. The check runs on the calling (GUI) thread and
// blocks it for at most the tool's time-out.

#include <QString>

#include <cstdint>

#include "MaintenanceTool.h"

// Results of checkForProductUpdates.
constexpr int kNewerVersionAvailable = 0;
constexpr int kProductUpToDate = 1;
constexpr int kUpdateCheckFailed = 2;

// Setting (organisation Kelvara, application Pelorix) that turns the check at start-up on or off.
extern const char* const kCheckUpdatesOnStartupSetting;

// The setting; true when absent.
bool isUpdateCheckOnStartupEnabled();
void setUpdateCheckOnStartupEnabled(bool enabled);

// Runs the tool with "--checkupdates" and compares the version it offers with
// this program's. Returns kNewerVersionAvailable with the offered version in
// major, minor and patch (left as they were otherwise), kProductUpToDate, or
// kUpdateCheckFailed. On failure, failureReason (when given) receives why, in
// words for the user, such as where the tool was looked for.
int checkForProductUpdates(uint64_t& major, uint64_t& minor, uint64_t& patch, QString* failureReason = nullptr,
                           int timeoutMs = kMaintenanceToolTimeoutMs);
