/*
 * Table-driven tests for parse_ws_url, split into addresses that must parse and addresses that
 * must be refused. Each table feeds one parameterised test, so a new case is a new row. Accepted
 * rows are compared part by part; refused rows must give the exact error text.
 */
#include <gtest/gtest.h>

#include "session/ws_url.hpp"

namespace quarro {
namespace {

struct UrlCase {
  const char* text;
  // Filled by position in the rows: tls, host, port, target, host_is_ip, host_header. Several
  // neighbours are strings, so a swapped pair would still compile.
  WsUrl want;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of UrlCase;
// failures then show the URL.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.text; }

class WsUrlParses : public ::testing::TestWithParam<UrlCase> {};

TEST_P(WsUrlParses, IntoTheAttemptsParts) {
  auto got = parse_ws_url(GetParam().text);
  // Must be fatal: the checks below dereference the result, which holds a WsUrl only on success.
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->tls, GetParam().want.tls);
  EXPECT_EQ(got->host, GetParam().want.host);
  EXPECT_EQ(got->port, GetParam().want.port);
  EXPECT_EQ(got->target, GetParam().want.target);
  EXPECT_EQ(got->host_is_ip, GetParam().want.host_is_ip);
  EXPECT_EQ(got->host_header, GetParam().want.host_header);
}

// The WSS row shows the scheme matching in any case, "/" put before a bare query and the fragment
// dropped. Ports 80 and 443 are filled in by scheme but left out of host_header, while 9443 stays.
// IPv6 brackets leave host but remain in host_header.
INSTANTIATE_TEST_SUITE_P(
    Addresses, WsUrlParses,
    ::testing::Values(
        UrlCase{"ws://127.0.0.1:8080/ws", {false, "127.0.0.1", "8080", "/ws", true, "127.0.0.1:8080"}},
        UrlCase{"wss://api.quarro.example/ws", {true, "api.quarro.example", "443", "/ws", false, "api.quarro.example"}},
        UrlCase{"ws://game.example", {false, "game.example", "80", "/", false, "game.example"}},
        UrlCase{"WSS://game.example:9443?x=1#frag", {true, "game.example", "9443", "/?x=1", false, "game.example:9443"}},
        UrlCase{"ws://[::1]:7000/ws", {false, "::1", "7000", "/ws", true, "[::1]:7000"}},
        UrlCase{"ws://user:secret@game.example/ws", {false, "game.example", "80", "/ws", false, "game.example"}}));

struct BadUrl {
  const char* text;
  const char* error;
};

void PrintTo(const BadUrl& c, std::ostream* os) { *os << c.text; }

class WsUrlRefused : public ::testing::TestWithParam<BadUrl> {};

TEST_P(WsUrlRefused, WithTheUrlErrorText) {
  auto got = parse_ws_url(GetParam().text);
  // Stops here on an unexpected success, before error() is read.
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), GetParam().error);
}

// The port rows cover zero, a value above 65535 and trailing non-digits, which all share one
// message.
INSTANTIATE_TEST_SUITE_P(
    Addresses, WsUrlRefused,
    ::testing::Values(BadUrl{"http://game.example/ws", "URL error: URL scheme not supported"},
                      BadUrl{"game.example/ws", "URL error: relative URL without a base"},
                      BadUrl{"ws:///ws", "URL error: No host name in the URL"},
                      BadUrl{"ws://game.example:0/ws", "URL error: invalid port number"},
                      BadUrl{"ws://game.example:70000/ws", "URL error: invalid port number"},
                      BadUrl{"ws://game.example:80a/ws", "URL error: invalid port number"},
                      BadUrl{"ws://[::1/ws", "URL error: invalid IPv6 address"},
                      BadUrl{"ws://[nothex]/ws", "URL error: invalid IPv6 address"},
                      // Would otherwise reach the request line or the Host header verbatim.
                      BadUrl{"ws://game.example/ws\r\nX-Evil: 1", "URL error: invalid URL character"},
                      BadUrl{"ws://game example/ws", "URL error: invalid URL character"}));

}  // namespace
}  // namespace quarro
