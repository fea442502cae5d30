#pragma once
// Progress of the request controller's uploads: PERCENT from 0 to 100, or -1 when a new FTP trial
// starts and the progress goes back; TRIAL the number of the FTP trial from 0 (0 for a PUT).
// Runs on the transferring thread.

#include <functional>

using ProgressHandler = std::function<void(float percent, int trial)>;
