/*
 * Runs an HTTP test service on httplib that answers an upload and job-check client's endpoints,
 * keeps what it uploads under a root folder and records every request as one JSON entry. Each
 * endpoint handler is wrapped by onGet or onBody. onBody first streams the body into memory or a
 * file. serve then takes the path's fault step, waits out any delay and calls the handler, and
 * answer applies the fault, writes the response and records it. The recorded mark in
 * Response::reason is shared by answer, the error handler and the logger, so each request is
 * recorded once. A caller uses bind, then run, which blocks, and stops it with stop from another
 * thread.
 */
#include "service/BrindleService.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "service/FaultInjector.h"
#include "service/JobStore.h"
#include "service/MessageLog.h"
#include "service/RequestRecorder.h"
#include "service/SinkRequest.h"
#include "service/StreamedBody.h"
#include "service/TestSite.h"
#include "service/UploadStore.h"

namespace brindle {

namespace {

// Registered for POST, PUT, DELETE and GET; every one of them goes to sink().
constexpr const char* kSinkPath = "/uploadsink/UploadSink.aspx";
constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";
// Marks a response whose request has been recorded. The server never writes Response::reason,
// so the field is free for this.
constexpr const char* kRecordedMark = "recorded";

// What a handler decided: the answer and, for a refused request, the reason.
struct Outcome {
  // A non-empty violation is recorded as the reason for refusing the request, and headers are
  // copied onto the response.
  int status{200};
  std::string body;
  std::string contentType{kHtml};
  std::string violation;
  httplib::Headers headers;
};

// Statuses not listed read as "Status", so a 405 made by the HTTP layer becomes "405 Status:
// method not allowed here".
const char* statusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Strings of different lengths never match; each byte goes through tolower as unsigned char, so
// bytes above 127 are valid input.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Only & < > and the double quote are replaced, so "a<b" becomes "a&lt;b" and a single quote is
// kept as it is.
std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// Why the HTTP layer refused a request that reached no endpoint.
std::string unhandledReason(int status) {
  // Statuses below 400 give an empty reason, so nothing is recorded as a violation for them.
  switch (status) {
    case 401: return {};  // the challenge before a PUT's body: part of the normal exchange
    case 404: return "no such endpoint";
    case 405: return "method not allowed here";
    case 413: return "body is larger than the bytes accepted";
    case 414: return "request target is too long";
    default: return status >= 400 ? "malformed HTTP request" : std::string{};
  }
}

// Both the body and the recorded violation carry the reason, e.g. "400 Bad Request: JobID is
// missing\r\n".
Outcome refuse(int status, std::string reason) {
  Outcome out;
  out.status = status;
  out.contentType = kText;
  out.body = std::to_string(status) + " " + statusText(status) + ": " +
             reason + "\r\n";
  out.violation = std::move(reason);
  return out;
}

// A 200 answer with no violation.
Outcome page(std::string body, const char* contentType = kHtml) {
  Outcome out;
  out.body = std::move(body);
  out.contentType = contentType;
  return out;
}

// Everything after the first '?': "/GetTask.aspx?a=1&b=2" gives "a=1&b=2", and a target with no
// '?' gives an empty string.
std::string queryOf(const std::string& target) {
  const auto q = target.find('?');
  return q == std::string::npos ? std::string{} : target.substr(q + 1);
}

// Each character adds 6 bits, and a byte is emitted whenever 8 are gathered. For "YWI=", Y (24)
// and W (22) give 'a', I (8) gives 'b', and '=' ends the loop, so the result is "ab". A character
// outside the alphabet makes the whole result empty, and leftover bits below 8 are dropped.
std::string decodeBase64(const std::string& text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const auto pos = alphabet.find(c);
    if (pos == std::string::npos) return {};
    buffer = (buffer << 6) | static_cast<unsigned>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xff);
    }
  }
  return out;
}

// A header sent twice is joined into one value, so Accept "a" and Accept "b" become "a, b".
nlohmann::json headersOf(const httplib::Request& req) {
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [name, value] : req.headers) {
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT")
      continue;  // added by the server, not sent by the client
    if (headers.contains(name)) headers[name] = headers[name].get<std::string>() + ", " + value;
    else headers[name] = value;
  }
  return headers;
}

}  // namespace

// Owns the server, the stores and the fault steps that all endpoint handlers share.
class BrindleService::Impl {
public:
  // Where a request's body is kept while it arrives.
  enum class Keeping {
    Memory,    // one buffer of its announced size (the logging page's text messages)
    File,      // all of it in a file, written as it comes (a PUT)
    SinkPart,  // the upload sink's one-part body: opening and closing in memory, the data in a file
  };
  // A request's body: its text (Memory) or what was stored as it came (File, SinkPart).
  struct Body {
    // Only Memory bodies fill text. The pointers refer to objects local to the onBody wrapper and
    // are valid only while the handler runs, and size counts the bytes read for every kind of
    // keeping.
    std::string text;
    const StreamedBody* stored{nullptr};
    UploadStore::Append* append{nullptr};  // the sink chunk written into its file in place
    std::size_t size{0};
  };
  using Handler = std::function<Outcome(const httplib::Request&, const Body& body, const FaultStep&)>;

  // Members are initialised in declaration order, so m_root is created before the recorder and the
  // stores below it use it. Throws invalid_argument when the root cannot be created, or when the
  // faults file cannot be read or is not JSON.
  explicit Impl(ServiceOptions options)
      : m_options(std::move(options)),
        m_jobs(m_options.jobsFile ? JobStore::fromFile(*m_options.jobsFile) : JobStore{}),
        m_root(prepareRoot(m_options.root)),
        m_recorder(m_root / "requests.jsonl"),
        m_sink(m_root / "uploadsink"),
        m_puts(m_root / "Uploads"),
        m_messages(m_root / "logger"),
        m_incomingFolder(m_root / "incoming") {
    std::filesystem::create_directories(m_incomingFolder);
    if (m_options.faultsFile) {
      std::ifstream in(*m_options.faultsFile, std::ios::binary);
      if (!in) throw std::invalid_argument("cannot read faults file " + m_options.faultsFile->string());
      try {
        m_faults.set(nlohmann::json::parse(in));
      } catch (const nlohmann::json::exception& e) {
        throw std::invalid_argument("faults file " + m_options.faultsFile->string() + ": " + e.what());
      }
    }
    // A body above maxBody makes httplib set status 413, which the onBody wrapper checks after
    // reading.
    m_server.set_payload_max_length(m_options.maxBody);
    // A client that asks to keep its connection (an HTTP/1.0 "Connection: Keep-Alive", any
    // HTTP/1.1 request) may send all its requests on it, e.g. every chunk of an upload; answers go
    // out at once instead of waiting for the client's acknowledgement of the previous segment.
    m_server.set_keep_alive_max_count(1000000);
    m_server.set_tcp_nodelay(true);
    // Runs after each response; it records only those that neither answer nor the error handler
    // has marked.
    m_server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      if (res.reason != kRecordedMark) recordUnhandled(req, res);
    });
    m_server.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
      // Answers the HTTP layer makes on its own (no endpoint, malformed request) get a reason
      // too, and are recorded here, before they are written, so that a client that has its
      // answer finds the record.
      if (res.reason == kRecordedMark) return;
      const auto reason = unhandledReason(res.status);
      // A body already set is kept; otherwise the status text is written, with the reason when
      // there is one.
      if (res.body.empty())
        res.set_content(std::to_string(res.status) + " " + statusText(res.status) +
                            (reason.empty() ? "" : ": " + reason) + "\r\n",
                        kText);
      res.reason = kRecordedMark;
      record(req, res.status, req.body.size(), reason, {});
    });
    m_server.set_expect_100_continue_handler(
        [this](const httplib::Request& req, httplib::Response& res) {
          // Ask for credentials before the body is sent, so a client need not send it twice.
          if (req.method == "PUT" && !req.has_header("Authorization")) {
            // Answering 401 here refuses the body before it is sent; unhandledReason leaves 401
            // without a violation.
            challenge(res);
            res.status = 401;
            res.set_content("401 Unauthorized\r\n", kText);
            return 401;
          }
          return 100;
        });
    // Routes go in after the handlers and limits above are set.
    routes();
  }

  std::uint16_t bind() {
    m_bound = true;
    int port = m_options.port == 0 ? m_server.bind_to_any_port(m_options.address)
                                   : (m_server.bind_to_port(m_options.address, m_options.port)
                                          ? m_options.port
                                          : -1);
    if (port <= 0)
      throw std::runtime_error("cannot listen on " + m_options.address + ":" +
                               std::to_string(m_options.port));
    return static_cast<std::uint16_t>(port);
  }

  bool run() {
    // If stop came first, listening is skipped and run returns true.
    const bool served = m_stopRequested || m_server.listen_after_bind();
    // Ends stop's wait loop even when listening failed or was skipped.
    m_runFinished = true;
    return served;
  }

  void stop() {
    // The server only takes a stop while it listens: a stop that comes before run() has got
    // that far waits for it.
    {
      // Set under the mutex that delayed handlers wait on, so a waiter cannot miss it between its
      // check and its wait.
      std::lock_guard lock(m_delayMutex);
      m_stopRequested = true;
    }
    m_delayEnded.notify_all();
    // Waits only after bind has been called, until the server listens or run has returned.
    while (!m_server.is_running() && !m_runFinished && m_bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_server.stop();
  }

private:
  static std::filesystem::path prepareRoot(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) throw std::invalid_argument("cannot create root folder " + root.string() + ": " + ec.message());
    return root;
  }

  static void challenge(httplib::Response& res) {
    res.set_header("WWW-Authenticate", "Basic realm=\"Brindle Uploads\"");
  }

  // ---- plumbing: faults, records, answers ----

  void onGet(const std::string& pattern, Handler handler) {
    // GET bodies are not read; the handler sees an empty Body of size 0.
    m_server.Get(pattern, [this, handler](const httplib::Request& req, httplib::Response& res) {
      serve(req, res, Body{}, handler);
    });
  }

  // Wraps a handler for a method with a body; a method other than POST or PUT is registered as
  // DELETE.
  void onBody(const std::string& method, const std::string& pattern, Keeping keeping, Handler handler) {
    auto wrapped = [this, handler, keeping](const httplib::Request& req, httplib::Response& res,
                                            const httplib::ContentReader& reader) {
      Body body;
      // httplib would parse a multipart body itself and hand out only the parts; the sink must see
      // the bytes as sent. The request object is the server's own (not const), so the header can
      // be set aside while the body is read and put back afterwards.
      auto& headers = const_cast<httplib::Request&>(req).headers;
      // Every Content-Type header, matched case-insensitively, is set aside so httplib hands over
      // the raw bytes.
      std::vector<std::pair<std::string, std::string>> contentTypes;
      for (auto it = headers.begin(); it != headers.end();) {
        if (equalsIgnoreCase(it->first, "Content-Type")) {
          contentTypes.emplace_back(it->first, it->second);
          it = headers.erase(it);
        } else {
          ++it;
        }
      }
      // Bodies that may be large go to disk as they come, through a buffer of fixed size; the
      // logging page's messages are read into one buffer of their announced size.
      std::optional<StreamedBody> stored;
      std::unique_ptr<UploadStore::Append> append;
      if (keeping == Keeping::File) {
        // The atomic counter gives each body on its way to disk its own file name, even when
        // requests run at the same time.
        stored.emplace(m_incomingFolder / (std::to_string(++m_incoming) + ".part"), StreamedBody::Mode::Whole);
      } else if (keeping == Keeping::SinkPart) {
        // The expected closing comes from the first Content-Type; with none it is empty, and the
        // chunk is not written in place.
        const auto closing =
            contentTypes.empty() ? std::string{} : SinkBodyParts::closingFor(contentTypes.front().second);
        // A chunk that continues a stored file where it ends goes straight into it, when the
        // request is well-formed as far as its opening and announced length tell.
        auto inPlace = [this, &req, &contentTypes, &append, closing](const std::string& opening,
                                                                   std::uint64_t& offset) {
          // A missing Content-Length reads as 0. Returning -1 tells the stored body to keep the
          // data in its own file. With an opening of 120 bytes, a closing of 40 and an announced
          // 1160, the data part is 1000 bytes.
          const auto announced = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
          if (closing.empty() || announced < opening.size() + closing.size()) return -1;
          // Rebuilds the request as the sink would see it, with the Content-Type headers put back.
          SinkHttpRequest head{req.method, req.version, {}, {}};
          for (const auto& [name, value] : req.headers) head.headers.emplace_back(name, value);
          for (const auto& entry : contentTypes) head.headers.push_back(entry);
          std::string reason;
          const auto parsed = SinkRequest::parse(
              head, SinkBodyParts{opening, announced - opening.size() - closing.size(), closing}, reason);
          if (!parsed || parsed->kind() != SinkRequest::Kind::Chunk) return -1;
          append = m_sink.beginAppend(parsed->storeName(), parsed->descriptor().first);
          if (!append) return -1;
          // The chunk's data is written starting at this offset of the open file.
          offset = append->first();
          return append->fd();
        };
        stored.emplace(m_incomingFolder / (std::to_string(++m_incoming) + ".part"), StreamedBody::Mode::Part,
                       closing.size(), inPlace);
      } else if (const auto announced = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
                 announced > 0 && announced <= m_options.maxBody) {
        body.text.reserve(static_cast<std::size_t>(announced));
      }
      // The callback accepts every piece; complete is false when the body ended early.
      const bool complete = reader([&](const char* data, std::size_t length) {
        body.size += length;
        if (stored) stored->append(data, length);
        else body.text.append(data, length);
        return true;
      });
      const bool written = !stored || stored->finish();
      // The Content-Type headers are restored before answering, so the record and the handler see
      // them.
      for (auto& entry : contentTypes) headers.emplace(std::move(entry));
      if (!complete || !written) {
        // A 413 from httplib takes precedence, then an incomplete read (400), then a failed write
        // (500).
        const auto out = res.status == 413
                             ? refuse(413, "body is larger than the " +
                                               std::to_string(m_options.maxBody) + " bytes accepted")
                             : !complete ? refuse(400, "body could not be read completely")
                                         : refuse(500, "cannot write " + stored->file().string());
        answer(req, res, out, FaultStep{}, body.size);
        return;
      }
      // Both point at locals of this wrapper and become invalid when it returns.
      body.stored = stored ? &*stored : nullptr;
      body.append = append.get();
      serve(req, res, body, handler);
      // The stored file goes with `stored` unless the handler made it the uploaded file; a chunk
      // written in place is cut off again with `append` unless the handler committed it.
    };
    if (method == "POST") m_server.Post(pattern, wrapped);
    else if (method == "PUT") m_server.Put(pattern, wrapped);
    else m_server.Delete(pattern, wrapped);
  }

  void serve(const httplib::Request& req, httplib::Response& res, const Body& body,
             const Handler& handler) {
    // Taken before the handler runs, so a delay also holds back the handler's effects.
    const FaultStep fault = m_faults.take(req.path);
    if (fault.delayMs) {
      // A long delay (a service that never answers) ends early when the service stops.
      std::unique_lock lock(m_delayMutex);
      // The predicate ends the wait as soon as stop is requested and ignores spurious wakeups.
      m_delayEnded.wait_for(lock, std::chrono::milliseconds(fault.delayMs), [this] { return m_stopRequested.load(); });
    }
    answer(req, res, handler(req, body, fault), fault, body.size);
  }

  // The status answer of a fault step, when it has one.
  static std::optional<Outcome> injected(const FaultStep& fault) {
    if (!fault.status) return std::nullopt;
    Outcome out;
    out.status = fault.status;
    out.contentType = kText;
    out.body = fault.body.value_or(std::to_string(fault.status) + " " +
                                   statusText(fault.status) + "\r\n");
    return out;
  }

  void answer(const httplib::Request& req, httplib::Response& res, Outcome out,
              const FaultStep& fault, std::size_t bodySize) {
    // A body replacement or wrong echo changes only successful answers and only when no status is
    // injected; wrongEcho turns "OK JobRecorded 7\r\n" into "OK JobRecorded 7\r\nx".
    if (out.status < 300 && !fault.status) {
      if (fault.body) out.body = *fault.body;
      if (fault.wrongEcho) out.body += "x";
    }
    res.status = out.status;
    for (const auto& [name, value] : out.headers) res.set_header(name, value);
    // For a 100-byte body with dropAfter 10, Content-Length says 100, 10 bytes go out, and
    // returning false aborts the connection; a dropAfter at or above the size sends the whole body
    // before breaking.
    if (fault.dropAfter) {
      // Announce the whole answer, send only the first bytes, then break the connection.
      auto text = std::make_shared<std::string>(std::move(out.body));
      const auto limit = std::min(*fault.dropAfter, text->size());
      res.set_content_provider(text->size(), out.contentType,
                               [text, limit](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset < limit) sink.write(text->data() + offset, limit - offset);
                                 return false;
                               });
    } else {
      res.set_content(out.body, out.contentType);
    }
    // Keeps the logger and the error handler from recording this request again.
    res.reason = kRecordedMark;
    record(req, res.status, bodySize, out.violation, fault.any() ? fault.describe() : std::string{});
  }

  void record(const httplib::Request& req, int status, std::size_t bodySize,
              const std::string& violation, const std::string& fault) {
    // Control requests under /_service/ are never recorded. An empty violation or fault is stored
    // as JSON null.
    if (req.path.rfind("/_service/", 0) == 0) return;
    nlohmann::json entry{{"time", RequestRecorder::now()},
                         {"method", req.method},
                         {"target", req.target},
                         {"version", req.version},
                         {"headers", headersOf(req)},
                         {"bodySize", bodySize},
                         {"remote", req.remote_addr},
                         {"remotePort", req.remote_port},
                         {"status", status},
                         {"violation", violation.empty() ? nlohmann::json() : nlohmann::json(violation)},
                         {"fault", fault.empty() ? nlohmann::json() : nlohmann::json(fault)}};
    m_recorder.record(std::move(entry));
    if (m_options.verbose)
      std::cerr << "brindle-service: " << req.method << " " << req.target << " -> " << status
                << (violation.empty() ? "" : " (" + violation + ")") << std::endl;
  }

  void recordUnhandled(const httplib::Request& req, const httplib::Response& res) {
    record(req, res.status, req.body.size(), unhandledReason(res.status), {});
  }

  // ---- the endpoints ----

  void routes() {
    // Both connection tests answer fixed text unless a fault step replaces it.
    onGet("/ConnectionTest.htm", [](auto&, auto&, const FaultStep& f) {
      return injected(f).value_or(page(
          "<html><head><title>Connection test</title></head><body>ConnectionIsOk</body></html>\r\n"));
    });
    onGet("/uploadsink/connectiontest.aspx", [](auto&, auto&, const FaultStep& f) {
      return injected(f).value_or(page("ConnectionIsOk", kText));
    });
    // The raw query string goes to the job store as it was sent.
    onGet("/GetTask.aspx", [this](const httplib::Request& req, auto&, const FaultStep& f) {
      return injected(f).value_or(page(m_jobs.documentFor(queryOf(req.target))));
    });
    for (const char* path : {"/JobRecorded.aspx", "/JobUploaded.aspx", "/JobReview.aspx"}) {
      // The endpoint name is the path without its leading slash and extension: "/JobRecorded.aspx"
      // gives "JobRecorded".
      const std::string name = std::string(path).substr(1, std::string(path).find('.') - 1);
      onGet(path, [name](const httplib::Request& req, auto&, const FaultStep& f) {
        // An injected status wins even over a missing JobID.
        if (auto out = injected(f)) return *out;
        const auto job = req.get_param_value("JobID");
        if (job.empty()) return refuse(400, "JobID is missing");
        if (name == "JobReview")
          return page("<html><head><title>Review</title></head><body><h1>Review of job " +
                      escapeHtml(job) +
                      "</h1><p>Thank you. Please tell us how the test went.</p></body></html>\r\n");
        // The job number is echoed in plain text without escaping.
        return page("OK " + name + " " + job + "\r\n");
      });
    }
    onGet("/getsrversion.aspx", [this](auto&, auto&, const FaultStep& f) {
      return injected(f).value_or(page(m_options.version, kText));
    });
    onGet("/GetNetworkInfo.aspx", [](const httplib::Request& req, auto&, const FaultStep& f) {
      return injected(f).value_or(page(req.remote_addr + "\r\n", kText));
    });
    onGet("/testsite/(.*)", [this](const httplib::Request& req, auto&, const FaultStep& f) {
      if (auto out = injected(f)) return *out;
      // The site is built per request from siteAdvanceSeconds; the match is everything after
      // "/testsite/".
      const auto text = TestSite(m_options.siteAdvanceSeconds).page(req.matches[1].str());
      return text ? page(*text) : refuse(404, "no such page of the test site");
    });
    // Matches a single path segment. check_job.cgi needs jobnum and every other script needs jnum,
    // and an empty value counts as missing.
    onGet(R"(/cgi-bin/([^/]+))", [this](const httplib::Request& req, auto&, const FaultStep& f) {
      if (auto out = injected(f)) return *out;
      const std::string script = req.matches[1];
      const char* key = script == "check_job.cgi" ? "jobnum" : "jnum";
      if (!req.has_param(key) || req.get_param_value(key).empty())
        return refuse(400, std::string(key) + " is missing");
      return page(script == "check_job.cgi" ? m_options.checkJobAnswer : "OK", kText);
    });

    for (const char* method : {"POST", "PUT", "DELETE"})
      onBody(method, kSinkPath, Keeping::SinkPart,
             [this](auto& req, auto& body, auto& f) { return sink(req, body, f); });
    onGet(kSinkPath, [this](auto& req, auto& body, auto& f) { return sink(req, body, f); });

    onBody("POST", "/uploadsink/Logger.aspx", Keeping::Memory,
           [this](auto& req, auto& body, auto& f) { return logger(req, body, f); });
    onGet("/uploadsink/Logger.aspx",
          [this](auto& req, auto& body, auto& f) { return logger(req, body, f); });

    // The store name is everything after "/Uploads/".
    onBody("PUT", "/Uploads/(.*)", Keeping::File, [this](auto& req, auto& body, auto& f) { return put(req, body, f); });

    // These control endpoints bypass serve, so they get no faults and no records.
    m_server.Get("/_service/requests", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(m_recorder.all().dump(1), "application/json");
    });
    m_server.Get("/_service/messages", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(m_messages.all().dump(1), "application/json");
    });
    m_server.Get("/_service/faults", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(m_faults.pending().dump(1), "application/json");
    });
    m_server.Post("/_service/faults", [this](const httplib::Request& req, httplib::Response& res) {
      try {
        // A parse error or a rejected step list answers 400 with the exception's text.
        m_faults.set(nlohmann::json::parse(req.body));
        res.set_content(m_faults.pending().dump(1), "application/json");
      } catch (const std::exception& e) {
        res.status = 400;
        res.set_content(std::string("400 Bad Request: ") + e.what() + "\r\n", kText);
      }
    });
    m_server.Delete("/_service/faults", [this](const httplib::Request&, httplib::Response& res) {
      m_faults.clear();
      res.set_content("{}", "application/json");
    });
  }

  // A stored body is parsed from its opening, data size and closing; a body held in memory is
  // parsed whole.
  Outcome sink(const httplib::Request& req, const Body& body, const FaultStep& fault) {
    SinkHttpRequest request{req.method, req.version, {}, body.stored ? std::string{} : body.text};
    for (const auto& [name, value] : req.headers) request.headers.emplace_back(name, value);
    std::string reason;
    const auto parsed =
        body.stored ? SinkRequest::parse(request,
                                         SinkBodyParts{body.stored->opening(), body.stored->dataSize(),
                                                       body.stored->closing()},
                                         reason)
                    : SinkRequest::parse(request, reason);
    // Malformed requests are refused before any fault applies, so an injected status never hides
    // them.
    if (!parsed) return refuse(400, reason);
    if (auto out = injected(fault)) return *out;

    const auto& d = parsed->descriptor();
    const auto& name = parsed->storeName();
    std::string error;
    switch (parsed->kind()) {
      case SinkRequest::Kind::Chunk:
        // A chunk written in place is only committed. Otherwise the part file is adopted, and a
        // chunk with no stored file answers 500 with an empty reason.
        if (body.append) {
          body.append->commit();
        } else if (!body.stored || !m_sink.adoptChunk(name, d.first, d.total, body.stored->file(), error)) {
          return refuse(500, error);
        }
        return page(parsed->descriptorText(), kText);
      case SinkRequest::Kind::SizeQuery: {
        // Held bytes are reported as a range and a size: 1000 gives "name;0-999;1000", and 0 gives
        // "name;0-0;0".
        const auto held = m_sink.heldSize(name);
        const auto last = held == 0 ? 0 : held - 1;
        return page(SinkDescriptor::escapeName(name) + ";0-" + std::to_string(last) + ";" +
                        std::to_string(held),
                    kText);
      }
      case SinkRequest::Kind::Delete: {
        const auto held = m_sink.heldSize(name);
        // A delete must name exactly the size held: a total of 1000 against 600 held is refused
        // with 400.
        if (held != d.total)
          return refuse(400, "delete of " + name + " names " + std::to_string(d.total) +
                                 " bytes, the sink holds " + std::to_string(held));
        if (!m_sink.remove(name, error)) return refuse(500, error);
        return page(parsed->descriptorText(), kText);
      }
    }
    // Reached only for a kind the switch does not list.
    return refuse(500, "unknown request kind");
  }

  Outcome logger(const httplib::Request& req, const Body& body, const FaultStep& fault) {
    // type must be all digits. POST takes the message from the body and GET from the msg
    // parameter; both checks come before any fault.
    const auto type = req.get_param_value("type");
    if (type.empty() || type.find_first_not_of("0123456789") != std::string::npos)
      return refuse(400, "type is missing or not a number");
    const std::string text = req.method == "POST" ? body.text : req.get_param_value("msg");
    if (text.empty()) return refuse(400, "message is empty");
    if (auto out = injected(fault)) return *out;
    // The answer reports the sequence number the message log assigned.
    const auto seq = m_messages.add(type, req.method, text);
    return page("OK " + std::to_string(seq) + "\r\n", kText);
  }

  Outcome put(const httplib::Request& req, const Body& body, const FaultStep& fault) {
    const auto credentials = req.get_header_value("Authorization");
    constexpr std::string_view basic{"Basic "};
    // No credentials is the normal challenge, so it gets 401 without a recorded violation.
    if (credentials.empty()) {
      Outcome out = page("401 Unauthorized\r\n", kText);
      out.status = 401;
      out.headers.emplace("WWW-Authenticate", "Basic realm=\"Brindle Uploads\"");
      return out;
    }
    // Without the "Basic " prefix, or with bad base64, the account is empty, has no colon and is
    // refused. Splitting on the first colon lets a password contain ':'.
    const auto account = credentials.rfind(basic, 0) == 0
                             ? decodeBase64(credentials.substr(basic.size()))
                             : std::string{};
    const auto colon = account.find(':');
    const auto user = account.substr(0, colon);
    const auto password = colon == std::string::npos ? std::string{} : account.substr(colon + 1);
    if (colon == std::string::npos ||
        !((user == m_options.uploadUser && password == m_options.uploadPassword) ||
          m_jobs.acceptsAccount(user, password))) {
      auto out = refuse(401, "user or password is wrong");
      out.headers.emplace("WWW-Authenticate", "Basic realm=\"Brindle Uploads\"");
      return out;
    }
    const std::string name = req.matches[1];
    std::string reason;
    // The name is checked before any fault step applies.
    if (!isSafeStoreName(name, reason)) return refuse(400, reason);
    if (auto out = injected(fault)) return *out;
    std::string error;
    // The part file becomes the uploaded file; the answer is 201.
    if (!body.stored || !m_puts.adoptWhole(name, body.stored->file(), error)) return refuse(500, error);
    Outcome out = page("Created " + name + "\r\n", kText);
    out.status = 201;
    return out;
  }

  ServiceOptions m_options;
  JobStore m_jobs;
  std::filesystem::path m_root;
  RequestRecorder m_recorder;
  UploadStore m_sink;
  UploadStore m_puts;
  MessageLog m_messages;
  std::filesystem::path m_incomingFolder;  // bodies on their way to disk, before they are checked
  FaultInjector m_faults;
  httplib::Server m_server;
  // Ends long fault delays and makes run skip listening.
  std::atomic<bool> m_stopRequested{false};
  std::atomic<std::uint64_t> m_incoming{0};  // numbers the bodies on their way to disk
  std::mutex m_delayMutex;
  std::condition_variable m_delayEnded;
  // Tells stop that a bind was attempted, so it should wait for listening.
  std::atomic<bool> m_bound{false};
  // Ends stop's wait loop once run has returned.
  std::atomic<bool> m_runFinished{false};
};

// Construction does all the setup, and throws as Impl does.
BrindleService::BrindleService(ServiceOptions options)
    : m_impl(std::make_unique<Impl>(std::move(options))) {}
BrindleService::~BrindleService() = default;
std::uint16_t BrindleService::bind() { return m_impl->bind(); }
bool BrindleService::run() { return m_impl->run(); }
void BrindleService::stop() { m_impl->stop(); }

}  // namespace brindle
