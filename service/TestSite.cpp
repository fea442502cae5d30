/*
 * Serves the shop's fixed pages from a table. page() finds the table entry whose name equals the
 * path and wraps its body in a full HTML document with the coloured header band. When
 * m_advanceSeconds is above zero it adds a refresh tag pointing to the next entry, wrapping from
 * the last to the first. pageNames() lists the entries in table order.
 */
#include "service/TestSite.h"

#include <array>

namespace brindle {
namespace {

struct Page {
  const char* name;
  const char* title;
  const char* body;
};

constexpr std::array<Page, 5> kPages{{
    {"index.html", "Brindle Outdoor Shop",
     "<h1>Welcome to the outdoor shop</h1><p>Boots, jackets and rucksacks for every trail.</p>"
     "<ul><li><a href=\"boots.html\">Walking boots</a></li><li>Jackets</li><li>Rucksacks</li></ul>"},
    {"boots.html", "Walking boots",
     "<h1>Walking boots</h1><table><tr><td><a href=\"boot-42.html\">Ridge Walker</a></td><td>89.00</td></tr>"
     "<tr><td>Fell Runner</td><td>74.50</td></tr><tr><td>Moor Trekker</td><td>102.00</td></tr></table>"},
    {"boot-42.html", "Ridge Walker, size 42",
     "<h1>Ridge Walker</h1><p>Waterproof leather walking boot.</p><p>Size: <b>42</b></p>"
     "<p><a href=\"basket.html\">Add to basket</a></p>"},
    {"basket.html", "Your basket",
     "<h1>Your basket</h1><p>1 &times; Ridge Walker, size 42: 89.00</p><p><a href=\"checkout.html\">Checkout</a></p>"},
    {"checkout.html", "Checkout",
     "<h1>Checkout</h1><form><p>Name <input name=\"name\"></p><p>Address <input name=\"address\"></p>"
     "<p><button type=\"button\">Place order</button></p></form>"},
}};

}  // namespace

std::vector<std::string> TestSite::pageNames() {
  std::vector<std::string> names;
  for (const auto& p : kPages) names.emplace_back(p.name);
  return names;
}

// The comparison is exact and case-sensitive, so a path with a leading '/' or other prefix matches
// no page.
std::optional<std::string> TestSite::page(std::string_view path) const {
  if (path.empty()) path = "index.html";
  for (std::size_t i = 0; i < kPages.size(); ++i) {
    const Page& p = kPages[i];
    if (path != p.name) continue;
    std::string refresh;
    // With 5 seconds, basket.html (entry 3) refreshes to checkout.html, and checkout.html (entry
    // 4) wraps to (4 + 1) % 5 = 0, index.html.
    if (m_advanceSeconds > 0)
      refresh = "<meta http-equiv=\"refresh\" content=\"" + std::to_string(m_advanceSeconds) + ";url=" +
                kPages[(i + 1) % kPages.size()].name + "\">";
    // The band's height also serves as its line height, so its one line of text sits in the middle
    // of the band.
    return "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>" + std::string(p.title) + "</title>" +
           refresh +
           "<style>body{margin:0;font-family:sans-serif}"
           "header{background:" + std::string(kHeaderColour) + ";height:" + std::to_string(kHeaderHeight) +
           "px;width:100%;color:#fff;font-size:28px;line-height:" + std::to_string(kHeaderHeight) +
           "px;padding:0 24px;box-sizing:border-box}"
           "main{padding:16px 24px}</style></head>"
           "<body><header>Brindle Outdoor Shop</header><main>" +
           p.body + "</main></body></html>\r\n";
  }
  return std::nullopt;
}

}  // namespace brindle
