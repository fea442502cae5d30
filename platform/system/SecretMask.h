#pragma once
// Passwords kept out of every text a person may read or a log may carry: MaskSecrets replaces them
// by "***" where they appear in the program's known forms:
//   - the password of a URL's user part ("ftp://uploader:PASSWORD@host/..."),
//   - the job document's "<uploadPassword>PASSWORD</uploadPassword>",
//   - an "Authorization:" or "Proxy-Authorization:" header's value,
//   - an FTP "PASS PASSWORD" command,
// each at the start of a line or after a trace's "> " marker for the last two. Other text is left as
// it is. The log, the debugger output and libcurl's trace all pass through it.
//
// Threading: any thread; no state.

#include <string>
#include <string_view>

namespace platform {

std::string MaskSecrets(std::string_view text);

}  // namespace platform
