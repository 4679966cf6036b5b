/*
 * Checks what decides whether a web request is answered: the path it asks for, the Host and Origin
 * it names, and the address and token the page is served under. A token, when there is one, forms
 * the first part of the path; page_address writes it into the link and route_request demands it
 * back. The functions are called with plain values, so no server or socket is needed.
 */
#include <gtest/gtest.h>

#include "sim/web/request_check.h"
#include "sim/web/web_address.h"

namespace {

using Route = RequestRoute::Kind;

// With a token, the bare paths are not found and the prefix must match exactly: a capital F or one
// digit less is refused. The prefix without its closing slash is redirected, since the page's
// relative links would otherwise resolve outside it.
TEST(RequestCheck, RoutesThePageFilesAndTheSocketUnderItsPrefix) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* target;
    std::string token;
    Route route;
    const char* file;
  };
  const Case cases[] = {
      {"/", "", Route::File, "index.html"},
      {"/?x=1", "", Route::File, "index.html"},
      {"/app.js", "", Route::File, "app.js"},
      {"/style.css?v=2", "", Route::File, "style.css"},
      {"/ws", "", Route::Socket, nullptr},
      {"/ws/", "", Route::NotFound, nullptr},
      {"/MACRO", "", Route::NotFound, nullptr},
      {"/../app.js", "", Route::NotFound, nullptr},
      {"/./app.js", "", Route::NotFound, nullptr},
      {"//app.js", "", Route::NotFound, nullptr},
      {"app.js", "", Route::NotFound, nullptr},
      {"/page/app.js", "", Route::NotFound, nullptr},
      {"/", token, Route::NotFound, nullptr},
      {"/ws", token, Route::NotFound, nullptr},
      {"/0123456789abcdef0123456789abcdef", token, Route::Redirect, nullptr},
      {"/0123456789abcdef0123456789abcdef/", token, Route::File, "index.html"},
      {"/0123456789abcdef0123456789abcdef/app.js", token, Route::File, "app.js"},
      {"/0123456789abcdef0123456789abcdef/ws", token, Route::Socket, nullptr},
      {"/0123456789abcdef0123456789abcdeF/ws", token, Route::NotFound, nullptr},
      {"/0123456789abcdef0123456789abcde/", token, Route::NotFound, nullptr},
  };
  for (const Case& c : cases) {
    const RequestRoute route = route_request(c.target, c.token);
    EXPECT_EQ(route.kind, c.route) << c.target;
    // Compares whether both have a file before the names are read, so a wrong null shows up as a
    // failed check and not as a crash.
    EXPECT_EQ(route.file != nullptr, c.file != nullptr) << c.target;
    if (c.file != nullptr && route.file != nullptr) {
      EXPECT_STREQ(route.file->name, c.file) << c.target;
    }
  }
}

TEST(RequestCheck, HostsAndOrigins) {
  EXPECT_TRUE(host_allowed("127.0.0.1:8080", 8080, false));
  EXPECT_TRUE(host_allowed("localhost:8080", 8080, false));
  EXPECT_TRUE(host_allowed("[::1]:8080", 8080, false));
  EXPECT_FALSE(host_allowed("127.0.0.1", 8080, false));
  EXPECT_FALSE(host_allowed("127.0.0.1:80", 8080, false));
  EXPECT_FALSE(host_allowed("127.0.0.1:18080", 8080, false));
  EXPECT_FALSE(host_allowed("rebound.example:8080", 8080, false));
  EXPECT_TRUE(host_allowed("rebound.example:8080", 8080, true));
  EXPECT_FALSE(host_allowed(":8080", 8080, true));
  EXPECT_TRUE(origin_allowed("http://127.0.0.1:8080", "127.0.0.1:8080"));
  EXPECT_FALSE(origin_allowed("http://localhost:8080", "127.0.0.1:8080"));
  EXPECT_FALSE(origin_allowed("https://127.0.0.1:8080", "127.0.0.1:8080"));
  EXPECT_FALSE(origin_allowed("http://127.0.0.1:8080/", "127.0.0.1:8080"));
  EXPECT_FALSE(origin_allowed("", "127.0.0.1:8080"));
  EXPECT_FALSE(origin_allowed("null", "127.0.0.1:8080"));
}

// A port alone means the loopback address with host_given false. Port 0 is accepted, 65536 is one
// too many. Names such as localhost are refused, and an IPv6 address needs brackets, which host
// drops and page_address puts back.
TEST(WebAddress, PortAloneOrWithAnAddress) {
  std::string error;
  const auto port = parse_web_address("8080", error);
  ASSERT_TRUE(port) << error;
  EXPECT_EQ(port->host, "127.0.0.1");
  EXPECT_EQ(port->port, 8080);
  EXPECT_FALSE(port->host_given);
  const auto any = parse_web_address("0.0.0.0:0", error);
  ASSERT_TRUE(any) << error;
  EXPECT_TRUE(any->host_given);
  EXPECT_EQ(any->port, 0);
  const auto v6 = parse_web_address("[::1]:9000", error);
  ASSERT_TRUE(v6) << error;
  EXPECT_EQ(v6->host, "::1");
  EXPECT_EQ(page_address(*v6, 9000, "ab"), "http://[::1]:9000/ab/");
  EXPECT_EQ(page_address(*port, 8080, ""), "http://127.0.0.1:8080/");
  for (const char* bad : {"", "http", "65536", "-1", "8080:", ":8080", "localhost:8080", "::1:8080", "1.2.3:80",
                          "[::1]", "0.0.0.0:80x"}) {
    EXPECT_FALSE(parse_web_address(bad, error)) << bad;
    EXPECT_NE(error.find("--web needs [HOST:]PORT"), std::string::npos) << bad;
  }
}

// 32 hex digits in lower case, the same form as the token in the routing table above.
TEST(WebAddress, TokensAreFreshHex) {
  const std::string first = random_token(), second = random_token();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first, second);
}

}  // namespace
