#pragma once
// LocalServices: the Brindle service and the FTP server, started for one test on free ports of
// 127.0.0.1 in a temporary root folder, and stopped (SIGTERM, wait) when the object goes away.
//
//   testsupport::LocalServices services;                 // both, with the built-in default job
//   config.TaskUrl = services.httpUrl("/GetTask.aspx");
//   config.FTPUrl = services.ftpHost();                  // "127.0.0.1:PORT"
//   ... run the code under test ...
//   auto records = services.requestsTo("/uploadsink/UploadSink.aspx");
//   EXPECT_TRUE(records[0]["violation"].is_null());
//   EXPECT_EQ(services.sinkFileText("20417.fbr"), expected);
//
// What the service keeps lies under serviceRoot() (uploadsink/, Uploads/, logger/,
// requests.jsonl); the FTP account's home is ftpRoot(). Requests records and messages are JSON as
// described in service/README.md. Faults can be given at start (Options) and set at run time.
// The temporary root is removed by the destructor unless ORVELL_KEEP_TEST_ROOT is set.
// Use from one thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace testsupport {

class ChildProcess;

class LocalServices {
public:
  struct Options {
    nlohmann::json jobs;    // the jobs file's contents; null: the built-in default job
    nlohmann::json faults;  // faults at start; null: none
    std::string version{"1,8,0,206"};
    std::string checkJobAnswer{"success"};
    std::vector<std::string> serviceArguments;  // further options of brindle-service

    bool startFtp{true};
    std::string ftpUser{"uploader"};
    std::string ftpPassword{"k71mvtqe5"};
    std::optional<std::size_t> ftpDropAfter;  // break off uploads after this many bytes...
    unsigned ftpDropUploads{1};               // ...for this many uploads from the first
    bool ftpRefuseSize{false};
  };

  LocalServices();
  explicit LocalServices(Options options);
  ~LocalServices();
  LocalServices(const LocalServices&) = delete;
  LocalServices& operator=(const LocalServices&) = delete;

  std::uint16_t httpPort() const { return m_httpPort; }
  std::uint16_t ftpPort() const { return m_ftpPort; }  // 0 when the FTP server is not started
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string httpUrl(const std::string& path = "") const;
  // "127.0.0.1:PORT" of the FTP server (a host for FTP URLs).
  std::string ftpHost() const;

  const std::filesystem::path& root() const { return m_root; }
  std::filesystem::path serviceRoot() const { return m_root / "service"; }
  std::filesystem::path ftpRoot() const { return m_root / "ftp"; }
  std::filesystem::path sinkFile(const std::string& name) const;
  std::filesystem::path putFile(const std::string& name) const;
  // Contents of a file the upload sink holds; empty when there is none.
  std::string sinkFileText(const std::string& name) const;

  // Every request record, oldest first (a JSON array).
  nlohmann::json requests() const;
  // Records whose target's path (before "?") is `path`.
  nlohmann::json requestsTo(const std::string& path) const;
  // Messages posted to the real-time logging page.
  nlohmann::json messages() const;
  // Replaces the fault sequences of the endpoints named (see service/README.md).
  void setFaults(const nlohmann::json& faults);
  void clearFaults();

  // A plain GET of `path` on the service: status and body.
  std::pair<int, std::string> get(const std::string& path) const;

  // The process id of brindle-service (for measurements of its memory).
  int servicePid() const;

  // Stop one server now (SIGTERM, wait); returns its exit status.
  int stopService();
  int stopFtp();

private:
  std::filesystem::path m_root;
  std::unique_ptr<ChildProcess> m_service;
  std::unique_ptr<ChildProcess> m_ftp;
  std::uint16_t m_httpPort{0};
  std::uint16_t m_ftpPort{0};
};

}  // namespace testsupport
