#pragma once
// The site under test: a small shop served under /testsite/ (the built-in job's address).
//
// A few pages (the shop's front page, boots, one boot, the basket, the checkout), each headed by a
// solid band of the shop's colour #2A7AE2, 80 px tall across the whole page, so that a picture of
// the screen shows at a glance whether the site is on it. When `advanceSeconds` is above zero,
// every page moves on to the next by itself after that many seconds (the last back to the first),
// so that a scripted run with no one at the browser still shows the site changing.
// Pure and thread-safe: pages are made from the arguments alone.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class TestSite {
public:
  static constexpr std::string_view kHeaderColour = "#2A7AE2";
  static constexpr int kHeaderHeight = 80;

  explicit TestSite(int advanceSeconds = 0) : m_advanceSeconds(advanceSeconds) {}

  // The page at PATH (below /testsite/; "" or "index.html" is the front page); nullopt when the
  // shop has no such page.
  std::optional<std::string> page(std::string_view path) const;
  // The pages' names in the order a scripted run moves through them.
  static std::vector<std::string> pageNames();

private:
  int m_advanceSeconds;
};

}  // namespace brindle
