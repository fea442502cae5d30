/*
 * Runs the service and, optionally, the FTP server as ChildProcess programs for one test, in a
 * temporary root made with mkdtemp. Both bind port 0; the constructor reads each program's first
 * output line to learn its port. The other members build URLs and paths from those ports and the
 * root, and query or control the service over HTTP on its /_service endpoints. Teardown stops the
 * children before removing the root.
 */
#include "LocalServices.h"

#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ChildProcess.h"

namespace testsupport {

namespace {

// Each server gets this much time to print its ready line.
constexpr auto kStartTimeout = std::chrono::seconds(20);

std::filesystem::path makeTemporaryRoot() {
  auto pattern = (std::filesystem::temp_directory_path() / "orvell-services-XXXXXX").string();
  // mkdtemp fills in the X's in place, which is why the string's own buffer is passed.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("LocalServices: cannot make a temporary folder");
  return pattern;
}

// The port from "NAME listening on ADDRESS:PORT".
std::uint16_t portFrom(const std::string& line) {
  const auto colon = line.rfind(':');
  if (line.find(" listening on ") == std::string::npos || colon == std::string::npos)
    throw std::runtime_error("LocalServices: unexpected first line \"" + line + "\"");
  return static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
}

void writeJson(const std::filesystem::path& file, const nlohmann::json& value) {
  // dump(1) writes indented JSON with one space per level.
  std::ofstream(file) << value.dump(1);
}

}  // namespace

LocalServices::LocalServices() : LocalServices(Options{}) {}

LocalServices::LocalServices(Options options) : m_root(makeTemporaryRoot()) {
  try {
    // Port 0 lets the system pick a free port, which the server reports in its ready line.
    std::vector<std::string> service{BRINDLE_SERVICE_PATH, "--listen", "127.0.0.1:0", "--root",
                                     serviceRoot().string(), "--version", options.version,
                                     "--check-job", options.checkJobAnswer};
    // Jobs and faults are written to files in the root and passed by path; a null value leaves the
    // option off.
    if (!options.jobs.is_null()) {
      writeJson(m_root / "jobs.json", options.jobs);
      service.insert(service.end(), {"--jobs", (m_root / "jobs.json").string()});
    }
    if (!options.faults.is_null()) {
      writeJson(m_root / "faults.json", options.faults);
      service.insert(service.end(), {"--faults", (m_root / "faults.json").string()});
    }
    // Caller-supplied arguments go last, after the built-in ones.
    service.insert(service.end(), options.serviceArguments.begin(), options.serviceArguments.end());
    m_service = std::make_unique<ChildProcess>(service);

    if (options.startFtp) {
      std::vector<std::string> ftp{BRINDLE_FTP_SERVER_PATH, "--listen", "127.0.0.1:0", "--root",
                                   ftpRoot().string(), "--user", options.ftpUser, "--password",
                                   options.ftpPassword};
      // --drop-after and --drop-uploads are passed only together, and only when a byte count is
      // given.
      if (options.ftpDropAfter)
        ftp.insert(ftp.end(), {"--drop-after", std::to_string(*options.ftpDropAfter),
                               "--drop-uploads", std::to_string(options.ftpDropUploads)});
      if (options.ftpRefuseSize) ftp.push_back("--refuse-size");
      m_ftp = std::make_unique<ChildProcess>(ftp);
    }
    // Both start at once; read their ready lines afterwards.
    m_httpPort = portFrom(m_service->readLine(kStartTimeout));
    if (m_ftp) m_ftpPort = portFrom(m_ftp->readLine(kStartTimeout));
  } catch (...) {
    m_ftp.reset();
    m_service.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
    throw;
  }
}

LocalServices::~LocalServices() {
  // The servers are stopped before the folder they write into is removed.
  m_ftp.reset();
  m_service.reset();
  if (!std::getenv("ORVELL_KEEP_TEST_ROOT")) {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
}

std::string LocalServices::httpUrl(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_httpPort) + path;
}

std::string LocalServices::ftpHost() const { return "127.0.0.1:" + std::to_string(m_ftpPort); }

std::filesystem::path LocalServices::sinkFile(const std::string& name) const {
  return serviceRoot() / "uploadsink" / name;
}

std::filesystem::path LocalServices::putFile(const std::string& name) const {
  return serviceRoot() / "Uploads" / name;
}

std::string LocalServices::sinkFileText(const std::string& name) const {
  std::ifstream in(sinkFile(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::pair<int, std::string> LocalServices::get(const std::string& path) const {
  // A new client is made for each call; no connection is kept between calls.
  httplib::Client client("127.0.0.1", m_httpPort);
  const auto res = client.Get(path);
  // Only a missing answer throws; an HTTP error status is returned to the caller.
  if (!res) throw std::runtime_error("LocalServices: GET " + path + " failed");
  return {res->status, res->body};
}

nlohmann::json LocalServices::requests() const {
  const auto [status, body] = get("/_service/requests");
  if (status != 200) throw std::runtime_error("LocalServices: cannot read the request records");
  return nlohmann::json::parse(body);
}

nlohmann::json LocalServices::requestsTo(const std::string& path) const {
  nlohmann::json selected = nlohmann::json::array();
  // The records are fetched anew on every call.
  for (auto& record : requests()) {
    const auto target = record["target"].get<std::string>();
    // With no '?', find returns npos and substr keeps the whole target; "/a?b=1" compares as "/a".
    if (target.substr(0, target.find('?')) == path) selected.push_back(record);
  }
  return selected;
}

nlohmann::json LocalServices::messages() const {
  // The body is parsed whatever the status; nlohmann::json::parse throws when it is not JSON.
  return nlohmann::json::parse(get("/_service/messages").second);
}

void LocalServices::setFaults(const nlohmann::json& faults) {
  httplib::Client client("127.0.0.1", m_httpPort);
  const auto res = client.Post("/_service/faults", faults.dump(), "application/json");
  if (!res || res->status != 200)
    throw std::runtime_error("LocalServices: faults refused: " + (res ? res->body : std::string("no answer")));
}

void LocalServices::clearFaults() {
  httplib::Client client("127.0.0.1", m_httpPort);
  // The answer is not checked.
  client.Delete("/_service/faults");
}

int LocalServices::servicePid() const { return m_service ? static_cast<int>(m_service->pid()) : -1; }

// m_service is always set once construction has succeeded.
int LocalServices::stopService() { return m_service->stop(); }
int LocalServices::stopFtp() { return m_ftp ? m_ftp->stop() : -1; }

}  // namespace testsupport
