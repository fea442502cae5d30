/*
 * Turns the arguments of orvell-transfer into one call on the program's network classes. Run first
 * takes the global options before the command. It then looks the command up in kCommands and
 * answers a --help anywhere after it from that table. Otherwise Split divides the rest into
 * positional arguments and options for the matching handler. Handlers report problems by throwing:
 * UsageError becomes exit status 2 with a usage hint, and other exceptions become 1. The sink
 * commands return the uploader's nonzero result code as the exit status. The upload handlers share
 * TransferProgress for the bar and Summary for the closing line.
 */
#include "tools/transfer/TransferCommands.h"

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "net/CHttpLogger.h"
#include "net/CHttpLoggerException.h"
#include "net/CHttpUploader.h"
#include "net/CHttpUploaderException.h"
#include "net/HTTPRequestController.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/MachineProfile.h"
#include "tools/transfer/TransferProgress.h"

namespace {

// Separates mistakes in the command line from failures at run time: Run turns it into status 2
// with a usage hint, caught ahead of the std::exception handler that gives 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One table row: the name Find matches, the synopsis shown by Usage and in error hints, and the
// text printed for COMMAND --help.
struct Command {
  const char* name;
  const char* synopsis;
  const char* help;
};

// The order of rows sets the order of Usage's command list; Run dispatches by name with its own
// comparisons, not through this table.
const Command kCommands[] = {
    {"get", "get URL", "Fetches URL with HTTP GET and prints the page text."},
    {"put", "put URL USER [PASSWORD] FILE",
     "Sends FILE with HTTP PUT to URL/NAME (NAME: the file's name). Without PASSWORD it comes from\n"
     "the environment variable ORVELL_UPLOAD_PASSWORD."},
    {"ftp", "ftp HOST USER [PASSWORD] FILE [--folder F] [--tries N] [--timeout S] [--retry-delay S]",
     "Uploads FILE by FTP to HOST (host or host:port) into folder F (default RawFiles), resuming\n"
     "after a broken transfer: N trials (default 3), FTP response time-out S seconds (default 30),\n"
     "S seconds before each later trial (default 10). Without PASSWORD it comes from the\n"
     "environment variable ORVELL_UPLOAD_PASSWORD."},
    {"sink-upload", "sink-upload URL FILE [--chunk-size N] [--retries N] [--retry-delay S] [--resume]",
     "Uploads FILE to the upload sink at URL in chunks of N bytes (default 131072), retrying each\n"
     "step N times (default 12) after S seconds (default 15). With --resume the sink is asked how\n"
     "much of FILE it holds and only the rest is sent. Exit status: the result code."},
    {"sink-size", "sink-size URL NAME", "Prints how many bytes of NAME the sink holds. Exit status: the result code."},
    {"sink-delete", "sink-delete URL NAME SIZE", "Tells the sink to delete NAME, which holds SIZE bytes. Exit status: the result code."},
    {"log", "log URL TYPE FILE", "Posts FILE's text to the logging page URL with message type TYPE (1001, 2001 or 2002)."},
};

// Exact, case-sensitive match; nullptr for an unknown name, which Run reports as a usage error.
const Command* Find(const std::string& name) {
  for (const auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// Accepts only digits that fill TEXT and fit in 32 bits: "4096" gives 4096, while "", "-1", "12k"
// and "4294967296" throw a UsageError naming WHAT. The minus check is needed because std::stoul
// itself accepts a leading minus sign.
std::uint32_t Number(const std::string& text, const char* what) {
  std::size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || text[0] == '-' || value > 0xFFFFFFFFul)
    throw UsageError(std::string(what) + " must be a whole number, not '" + text + "'");
  return static_cast<std::uint32_t>(value);
}

// Positional arguments and --name value options of one command.
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;

  // Absent options give nullopt so callers can apply defaults with value_or; a present but
  // malformed value throws a UsageError named after the option.
  std::optional<std::uint32_t> NumberOption(const std::string& name) const {
    const auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return Number(it->second, name.c_str());
  }
};

// KNOWN options take a value, FLAGS none. COUNT positional arguments are expected; with
// PASSWORD_AT, one fewer may be given, and the password at that place then comes from
// ORVELL_UPLOAD_PASSWORD.
Arguments Split(const std::vector<std::string>& args, std::initializer_list<const char*> known, std::size_t count,
                std::initializer_list<const char*> flags = {}, std::optional<std::size_t> passwordAt = {}) {
  Arguments out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Arguments starting with "--" are options. A flag is stored as "1", and a known option takes
    // the next argument as its value, even if that starts with "--". A repeated option keeps its
    // last value.
    if (a.rfind("--", 0) == 0) {
      bool flag = false;
      for (const char* f : flags) flag = flag || a == std::string("--") + f;
      if (flag) {
        out.options[a.substr(2)] = "1";
        continue;
      }
      bool ok = false;
      for (const char* k : known) ok = ok || a == std::string("--") + k;
      if (!ok) throw UsageError("unknown option " + a);
      // A known option as the last argument has no value to take.
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      out.options[a.substr(2)] = args[++i];
    } else {
      out.positional.push_back(a);
    }
  }
  // The password is filled in only when exactly one positional argument is missing: put URL USER
  // FILE (3 of 4, PASSWORD_AT 2) becomes URL USER <variable> FILE.
  if (passwordAt && out.positional.size() + 1 == count) {
    const char* password = std::getenv("ORVELL_UPLOAD_PASSWORD");
    if (!password) throw UsageError("no PASSWORD given and ORVELL_UPLOAD_PASSWORD is not set");
    out.positional.insert(out.positional.begin() + static_cast<long>(*passwordAt), password);
  }
  // Any other count, too many or too few, is a usage error naming both numbers.
  if (out.positional.size() != count)
    throw UsageError("expected " + std::to_string(count) + " arguments, got " + std::to_string(out.positional.size()));
  return out;
}

// The byte sum the program logs for a movie ("file checksum: N").
std::int32_t ByteSum(const std::string& path) {
  // Reads in 64 KiB blocks; the loop also runs for the last partial block, where read fails but
  // gcount is above 0. The sum wraps modulo 2^32 and is then read as signed, so large sums print
  // negative. A file that cannot be opened sums to 0.
  std::ifstream in(path, std::ios::binary);
  std::uint32_t sum = 0;
  std::array<char, 65536> block{};
  while (in.read(block.data(), block.size()) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) sum += static_cast<unsigned char>(block[static_cast<std::size_t>(i)]);
  }
  return static_cast<std::int32_t>(sum);
}

// The one line of a successful upload: bytes sent, seconds, rate and the file's checksum.
void Summary(const std::string& path, std::uint64_t sent, std::chrono::steady_clock::time_point started) {
  // The rate is in MiB per second: 10485760 bytes in 4 s print 2.50. std::fixed and the precision
  // of 2 stay set on std::cout afterwards.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double rate = seconds > 0 ? static_cast<double>(sent) / seconds / (1024.0 * 1024.0) : 0.0;
  std::cout << "sent " << sent << " bytes in " << std::fixed << std::setprecision(2) << seconds << " s ("
            << rate << " MiB/s), checksum " << ByteSum(path) << std::endl;
}

// What an uploader's result code means, for the one line of a failure.
std::string ResultReason(unsigned code, const CHttpUploader& uploader) {
  // Codes 22 and 115 also use the uploader's last HTTP status; for 115, a status of 300 or more
  // names that status, and anything lower is read as no usable answer.
  switch (code) {
    case 1: return "no file name";
    case 4: return "the file cannot be read or is larger than 4 GiB";
    case 11: return "no Internet session";
    case 14: return "the request's headers were refused";
    case 16: return "the file could not be read completely";
    case 20: return "the sink's answer to the size query is malformed";
    case 21: return "the start offset lies beyond the file";
    case 22: return "the sink refused the request, status " + std::to_string(uploader.m_statusCode);
    case 103: return "the file cannot be opened";
    case 112: return "no connection to the sink";
    case 113: return "the request could not be opened";
    case 115:
      return uploader.m_statusCode >= 300 ? "the sink kept failing, last status " + std::to_string(uploader.m_statusCode)
                                          : std::string("the sink could not be reached or stopped answering");
    case 120: return "the sink's echo of a chunk was wrong";
    default: return "see the result codes in tools/README.md";
  }
}

// The result code doubles as the exit status, so a script sees, for example, 112 for no
// connection.
int UploaderFailure(const char* command, unsigned code, const CHttpUploader& uploader) {
  std::cerr << "orvell-transfer: " << command << " failed with result " << code << ": " << ResultReason(code, uploader)
            << std::endl;
  return static_cast<int>(code);
}

// Throws for a missing path and for anything that is not a regular file, such as a folder, so the
// handlers stop before any network work.
std::uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || !std::filesystem::is_regular_file(path)) throw std::runtime_error("cannot read " + path);
  return size;
}

// One controller request in the usual calling order.
std::string RunController(const std::string& url, std::optional<std::string> user, std::optional<std::string> password,
                          std::optional<std::string> file, const std::string& folder, ProgressHandler handler,
                          const FtpUploadSettings* ftp) {
  // curl is set up globally before the easy handle and cleaned up only after the inner block has
  // destroyed the controller. An empty FOLDER keeps the controller's own local folder, and FTP
  // settings are copied only when given. The controller's text is returned as it is.
  curl_global_init(CURL_GLOBAL_ALL);
  std::string result;
  {
    HTTPRequestController hrc;
    hrc.m_curl = curl_easy_init();
    if (!folder.empty()) hrc.m_localFolder = folder;
    if (ftp) hrc.m_ftp = *ftp;
    hrc.SetURL(url, user, password, file, std::move(handler));
    result = hrc.Execute();
    curl_easy_cleanup(hrc.m_curl);
  }
  curl_global_cleanup();
  return result;
}

int Get(const Arguments& a) {
  // The controller returns either the page or one of these error texts; any other text counts as
  // the page.
  const std::string result = RunController(a.positional[0], {}, {}, {}, {}, {}, nullptr);
  if (result == "Error: HTTP easy perform failed!")
    throw std::runtime_error("no page from " + a.positional[0] + " (no answer, cut short or too slow)");
  if (result == "Error: reply too long") throw std::runtime_error("the page at " + a.positional[0] + " is too long");
  if (result == "Error: Unknown request type")
    throw std::runtime_error("cannot request " + a.positional[0] + " (not an http or https address)");
  std::cout << result << std::flush;
  return 0;
}

int Put(const Arguments& a) {
  // The file's name is sent as NAME and its folder as the local folder, "." for a bare file name.
  const std::filesystem::path file = a.positional[3];
  const auto size = FileSize(file.string());
  // Also catches an empty ORVELL_UPLOAD_PASSWORD, which Split accepts as long as it is set.
  if (a.positional[1].empty() || a.positional[2].empty()) throw std::runtime_error("user and password must not be empty");
  TransferProgress progress(size, "attempt");
  const auto started = std::chrono::steady_clock::now();
  const std::string result =
      RunController(a.positional[0], a.positional[1], a.positional[2], file.filename().string(),
                    file.parent_path().empty() ? "." : file.parent_path().string(),
                    [&](float percent, int trial) { progress.Update(percent / 100.0, trial); }, nullptr);
  progress.Finish();
  // A nonempty result is the controller's error text.
  if (!result.empty()) throw std::runtime_error(result);
  Summary(file.string(), size, started);
  return 0;
}

int Ftp(const Arguments& a) {
  const std::filesystem::path file = a.positional[3];
  const auto size = FileSize(file.string());
  FtpUploadSettings settings;
  if (a.options.count("folder")) settings.folder = a.options.at("folder");
  if (auto n = a.NumberOption("tries")) settings.tries = *n;
  if (auto n = a.NumberOption("timeout")) settings.timeout = *n;
  // Seconds become milliseconds: --retry-delay 10 gives 10000.
  if (auto n = a.NumberOption("retry-delay")) settings.trialDelay = static_cast<long>(*n) * 1000;
  // An empty file is refused before any connection is made.
  if (size == 0) throw std::runtime_error(file.string() + " is empty: nothing to upload");
  TransferProgress progress(size, "trial");
  const auto started = std::chrono::steady_clock::now();
  const std::string result =
      RunController(a.positional[0], a.positional[1], a.positional[2], file.filename().string(),
                    file.parent_path().empty() ? "." : file.parent_path().string(),
                    [&](float percent, int trial) { progress.Update(percent < 0 ? -1.0 : percent / 100.0, trial); },
                    &settings);
  progress.Finish();
  if (!result.empty()) throw std::runtime_error(result + " (see the trace with --trace)");
  Summary(file.string(), size, started);
  return 0;
}

int SinkUpload(const Arguments& a) {
  const auto size = FileSize(a.positional[1]);
  TransferProgress progress(size, "attempt");
  // Unset options fall back to 12 retries, 15 s between them and the uploader's default chunk
  // size.
  CHttpUploader uploader(a.positional[0], a.NumberOption("retries").value_or(12), a.NumberOption("retry-delay").value_or(15),
                         [&](float fraction, int attempt) { progress.Update(fraction, attempt); },
                         a.NumberOption("chunk-size").value_or(CHttpUploader::kDefaultChunkSize));
  const auto started = std::chrono::steady_clock::now();
  std::uint32_t offset = 0;
  if (a.options.count("resume")) {
    std::uint32_t held = 0;
    const std::string name = std::filesystem::path(a.positional[1]).filename().string();
    // A failed size query ends the command with its code; nothing is uploaded.
    if (const unsigned code = uploader.QueryRemoteSize(name, held)) return UploaderFailure("sink-upload", code, uploader);
    // A complete copy on the sink sends nothing and prints a summary of 0 bytes.
    if (held == size) {
      progress.Finish();
      std::cout << "the sink holds all " << held << " bytes already: nothing sent" << std::endl;
      Summary(a.positional[1], 0, started);
      return 0;
    }
    // A larger file on the sink is not a beginning of this one: sent again from the start.
    offset = held < size ? held : 0;
  }
  const unsigned code = uploader.Upload(a.positional[1], offset);
  progress.Finish();
  if (code != 0) return UploaderFailure("sink-upload", code, uploader);
  // The summary counts only the bytes sent in this run, not the part that was already held.
  Summary(a.positional[1], size - offset, started);
  return 0;
}

int SinkSize(const Arguments& a) {
  // Only a query is made, so there is a short retry policy and no progress callback.
  CHttpUploader uploader(a.positional[0], 2, 5, {}, 0);
  std::uint32_t size = 0;
  const unsigned code = uploader.QueryRemoteSize(a.positional[1], size);
  if (code != 0) return UploaderFailure("sink-size", code, uploader);
  std::cout << size << std::endl;
  return 0;
}

int SinkDelete(const Arguments& a) {
  // SIZE is checked before the uploader exists, so a malformed size is a usage error with no
  // connection made.
  const std::uint32_t size = Number(a.positional[2], "SIZE");
  CHttpUploader uploader(a.positional[0], 2, 5, {}, 0);
  const unsigned code = uploader.DeleteRemote(a.positional[1], size);
  if (code != 0) return UploaderFailure("sink-delete", code, uploader);
  return 0;
}

int LogMessage(const Arguments& a) {
  const int type = static_cast<int>(Number(a.positional[1], "TYPE"));
  std::ifstream in(a.positional[2], std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + a.positional[2]);
  std::ostringstream text;
  // The whole file is read into memory and posted as one message.
  text << in.rdbuf();
  try {
    CHttpLogger logger(a.positional[0]);
    // A logger failure becomes a plain runtime error, which means exit status 1.
    logger.Log(type, text.str(), true);
    std::cout << logger.m_response << std::flush;
  } catch (const CHttpLoggerException& e) {
    throw std::runtime_error(e.m_strMessage);
  }
  return 0;
}

}  // namespace

// Global options first, then one synopsis line for each table row.
std::string TransferCommands::Usage() {
  std::string text =
      "usage: orvell-transfer [--machine FILE] [--trace] COMMAND ARGUMENTS\n"
      "       orvell-transfer COMMAND --help\n\n"
      "  --machine FILE  use the machine profile FILE (its \"hosts\" map applies to every connection)\n"
      "  --trace         write the transfer trace to standard error\n\ncommands:\n";
  for (const auto& c : kCommands) text += "  " + std::string(c.synopsis) + "\n";
  return text;
}

int TransferCommands::Run(const std::vector<std::string>& arguments) {
  std::size_t i = 0;
  try {
    // Global options are read only before the command; the loop stops at the first argument
    // without "--". --machine as the last argument falls through to the unknown-option error.
    for (; i < arguments.size() && arguments[i].rfind("--", 0) == 0; ++i) {
      if (arguments[i] == "--help") {
        std::cout << Usage();
        return 0;
      }
      if (arguments[i] == "--trace") {
        platform::SetDebugOutput("stderr");
      } else if (arguments[i] == "--machine" && i + 1 < arguments.size()) {
        platform::InstallMachine(platform::MachineProfile::fromFile(arguments[++i]));
      } else {
        throw UsageError("unknown option " + arguments[i]);
      }
    }
    if (i >= arguments.size()) throw UsageError("no command given");
    const std::string name = arguments[i];
    const Command* command = Find(name);
    if (!command) throw UsageError("unknown command '" + name + "'");
    // rest holds everything after the command name, options included, for the --help check and for
    // Split.
    const std::vector<std::string> rest(arguments.begin() + static_cast<long>(i) + 1, arguments.end());
    // --help anywhere after the command wins before any parsing, even where it would be an
    // option's value.
    for (const auto& r : rest)
      if (r == "--help") {
        std::cout << "usage: orvell-transfer " << command->synopsis << "\n\n" << command->help << "\n";
        return 0;
      }
    // Usage errors inside a command's arguments get that command's synopsis; errors from the
    // global stage reach the outer handler with a general hint.
    try {
      if (name == "get") return Get(Split(rest, {}, 1));
      if (name == "put") return Put(Split(rest, {}, 4, {}, 2));
      if (name == "ftp") return Ftp(Split(rest, {"folder", "tries", "timeout", "retry-delay"}, 4, {}, 2));
      if (name == "sink-upload")
        return SinkUpload(Split(rest, {"chunk-size", "retries", "retry-delay"}, 2, {"resume"}));
      if (name == "sink-size") return SinkSize(Split(rest, {}, 2));
      if (name == "sink-delete") return SinkDelete(Split(rest, {}, 3));
      // log is the only table name left, since Find has already accepted the name.
      return LogMessage(Split(rest, {}, 3));
    } catch (const UsageError& e) {
      std::cerr << "orvell-transfer " << name << ": " << e.what() << " (usage: orvell-transfer " << command->synopsis
                << ")" << std::endl;
      return 2;
    }
  } catch (const UsageError& e) {
    std::cerr << "orvell-transfer: " << e.what() << " (see orvell-transfer --help)" << std::endl;
    return 2;
  } catch (const CHttpUploaderException& e) {
    std::cerr << "orvell-transfer: " << e.m_strMessage << std::endl;
    return 1;
  } catch (const platform::ProfileError& e) {
    std::cerr << "orvell-transfer: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "orvell-transfer: " << e.what() << std::endl;
    return 1;
  }
}
