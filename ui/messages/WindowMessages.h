#pragma once
// The program's private window messages and the command numbers that travel between its windows.
// They sit below WM_USER; wParam and lParam are 0 unless noted.

#include "platform/base/WinTypes.h"

using platform::UINT;

inline constexpr UINT WM_START_WIZARD = 101;         // main dialog, to itself: start the wizard
inline constexpr UINT WM_WIZARD_COMPLETE = 106;      // main dialog, to itself: fetch the job
inline constexpr UINT WM_UPDATE_STATUS = 113;        // recording panel → main dialog; lParam: &m_state
inline constexpr UINT WM_UPDATE_PEAK = 114;          // wave-in callback → level sampler (sent)
inline constexpr UINT WM_TEST_COMPLETE = 116;        // level sampler → wizard
inline constexpr UINT WM_MOVIE_COMPLETE = 117;       // recording panel → main dialog
inline constexpr UINT WM_UPLOAD_START = 118;         // upload worker → main dialog
inline constexpr UINT WM_UPLOAD_COMPLETE = 119;      // upload worker → main dialog
inline constexpr UINT WM_UPLOAD_ERROR = 120;         // upload worker → main dialog
inline constexpr UINT WM_UPLOAD_LOG_COMPLETE = 121;  // upload worker → main dialog
inline constexpr UINT WM_UPLOAD_LOG_ERROR = 122;     // upload worker → main dialog

// Commands (WM_COMMAND with the number as control id).
inline constexpr int ID_MOVIE_TIME_CHECK = 124;    // recording panel, to itself: the movie runs long
inline constexpr int ID_AUDIO_TEST_RECORDED = 126;  // record worker → wizard: the test's record call returned
inline constexpr int ID_RECORDING_FAILED = 127;     // record worker → recording panel: the movie's record call failed
