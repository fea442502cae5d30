// The Internet port's pure parts: URL parts and the host map.

#include <gtest/gtest.h>

#include "platform/inet/HostMap.h"
#include "platform/inet/UrlParts.h"

namespace {

// Each case gives a URL and whether ParseUrl should accept it; a refused case's parts are never
// compared, because the loop moves on once has_value matches false.
TEST(UrlPartsTest, TakesUrlsApart) {
  struct Case {
    const char* url;
    bool ok;
    const char* server;
    std::uint16_t port;
    const char* object;
  };
  // Accepted cases show the defaults: port 80 for http and 443 for https whatever the scheme's
  // case, "/" for a missing path, the query kept and the fragment dropped. Port 0, 65536,
  // non-digits, user info, other schemes and no scheme are all refused.
  const Case cases[] = {
      {"http://videos.brindle.example/uploadsink/UploadSink.aspx", true, "videos.brindle.example", 80,
       "/uploadsink/UploadSink.aspx"},
      {"http://127.0.0.1:8080", true, "127.0.0.1", 8080, "/"},
      {"HTTPS://h/p?q=1#frag", true, "h", 443, "/p?q=1"},
      {"http://h?x=1", true, "h", 80, "/?x=1"},
      {"http://", false, "", 0, ""},
      {"http://:80/", false, "", 0, ""},
      {"http://h:0/", false, "", 0, ""},
      {"http://h:65536/", false, "", 0, ""},
      {"http://h:8a/", false, "", 0, ""},
      {"http://user:pw@h/", false, "", 0, ""},
      {"ftp://h/", false, "", 0, ""},
      {"h/p", false, "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto parts = platform::inet::ParseUrl(c.url);
    ASSERT_EQ(parts.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parts->server, c.server);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->object, c.object);
  }
}

// A key with a space and a target whose port is not a number are left out; the expected list holds
// the other three in host order, each as host:port:address:port with empty ports where none was
// given.
TEST(HostMapTest, ConnectToEntries) {
  const platform::inet::HostMap map({{"www.brindle.example", "127.0.0.1:8080"},
                                     {"videos.brindle.example:21", "127.0.0.1:2121"},
                                     {"tvr.brindle.example", "127.0.0.1"},
                                     {"bad host", "127.0.0.1:1"},
                                     {"x.example", "127.0.0.1:notaport"}});
  EXPECT_EQ(map.ConnectToEntries(),
            (std::vector<std::string>{"tvr.brindle.example::127.0.0.1:", "videos.brindle.example:21:127.0.0.1:2121",
                                      "www.brindle.example::127.0.0.1:8080"}));
}

}  // namespace
