#pragma once
// The per-user data folder that holds the log, the recordings and uploaded copies: the documents
// folder followed by "/Brindle", created when missing. Computed once and kept for the process.

#include <string>

std::string GetDataFolder();
// Looks the data folder up afresh, without the process's cache (creating it as GetDataFolder does).
std::string LocateDataFolder();
// The log file in the data folder: GetDataFolder() + "/brindle.log".
std::string GetLogFilePath();
