#include <kivo/platform/Url.hpp>

#include <gtest/gtest.h>

namespace kivo::platform {
namespace {

std::string summary(const std::optional<Url>& url) {
    return url ? url->scheme + " " + url->host + " " + std::to_string(url->port) : "refused";
}

TEST(Url, LeadsToTheServerThatEveryReaderOfTheAddressSees) {
    const std::pair<std::string, std::string> rows[] = {
        {"https://a.example", "https a.example 443"},
        {"HTTPS://A.Example:8443/p?q=1#f", "https a.example 8443"},
        {"http://127.0.0.1", "http 127.0.0.1 80"},
        {"https://[::1]:65535?q", "https ::1 65535"},
        {"https://a-b_c~.example:/%7Bx%7d/;=@:!$&'()*+,?/?#/?", "https a-b_c~.example 443"},
        {"app+1.0-x://page", "app+1.0-x page 0"},
    };
    for (const auto& [address, seen] : rows) {
        EXPECT_EQ(summary(parseUrl(address)), seen) << address;
    }
}

TEST(Url, RefusesWhatIsNoAddressOfAServer) {
    const std::string zero(1, '\0');
    for (const std::string& address : std::initializer_list<std::string>{
             "",
             "/path",
             "a.example",
             "//a.example",
             "https:a.example",
             "https:/a.example",
             "https:///a.example",
             "https://",
             "https://?q",
             "://a.example",
             "1s://a.example",
             " https://a.example",
             "https://a.example ",
             "https://a example/",
             "https://a.example/\n",
             "https://a.example/\x7f",
             "https://a.example/\"<>",
             "https://a.example/\\",
             "https://a.example\\@b.example/",
             "https://a.example/{x}",
             "https://a.example/^|`",
             "https://a.example/\xc3\xa9",
             "https://\xc3\xa9.example",
             "https://a.example/%",
             "https://a.example/%4",
             "https://a.example/%g1",
             "https://a.example/#a#b",
             "https://a.example/[x]",
             "https://user@a.example",
             "https://user:word@a.example/",
             "https://@a.example",
             "https://a.example:0",
             "https://a.example:65536",
             "https://a.example:99999999999",
             "https://a.example:-1",
             "https://a.example:+1",
             "https://a.example:4x",
             "https://a.example:1:2",
             "https://%61.example",
             "https://.example",
             "https://a..example",
             "https://a;b.example",
             "https://[::1",
             "https://[::1]x",
             "https://[::g]",
             "https://[1.2.3.4]",
             "https://[fe80::1%25eth0]",
             "https://::1",
             "https://a.example/" + zero,
             "https://[::1" + zero + "]",
             "https://a.example/" + std::string(longestUrl, 'x'),
         }) {
        EXPECT_EQ(summary(parseUrl(address)), "refused") << address;
    }
}

} // namespace
} // namespace kivo::platform
