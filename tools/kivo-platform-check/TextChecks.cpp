#include "Trial.hpp"

#include <kivo/platform/Text.hpp>

#include <any>

namespace kivo::check {
namespace {

using platform::Notification;
using platform::NotificationCenter;

void notifiesInOrder(Trial& trial) {
    NotificationCenter center;
    std::string seen;
    const auto observe = [&](const char* name, char mark) {
        return center.addObserver(name, [&seen, mark](const Notification& told) {
            seen += mark;
            seen += std::any_cast<std::string>(told.object);
        });
    };
    auto first = observe("changed", '1');
    const auto second = observe("changed", '2');
    const auto other = observe("other", '3');
    trial.under.post(center, {.name = "changed", .object = std::string{"a"}});
    trial.expectEqual("calls before post() returned", seen, "1a2a");
    first.reset();
    trial.under.post(center, {.name = "changed", .object = std::string{"b"}});
    trial.expectEqual("calls when the first observer is gone", seen, "1a2a2b");
}

void observersMayChange(Trial& trial) {
    NotificationCenter center;
    std::string seen;
    std::shared_ptr<platform::Observation> second;
    const auto first = center.addObserver("changed", [&](const Notification&) {
        seen += '1';
        if (second) {
            second.reset();
            trial.under.post(center, {.name = "changed", .object = {}});
        }
    });
    second = center.addObserver("changed", [&](const Notification&) { seen += '2'; });
    trial.under.post(center, {.name = "changed", .object = {}});
    trial.expectEqual("calls", seen, "11");
}

void countsCharacters(Trial& trial) {
    const struct {
        std::string_view text;
        std::size_t count;
    } rows[] = {{"", 0},
                {"abc", 3},
                {"e\xCC\x81x", 2},
                {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},
                {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},
                {"\r\n", 1},
                {"\xE6\xBC\xA2\xE5\xAD\x97", 2},
                {"a\xFF\xFF", 3},
                {std::string_view{"a\0b", 3}, 3}};

    for (const auto& row : rows) {
        const auto parts = trial.under.characters(row.text);
        trial.expectEqual("characters of " + shown(row.text), parts.size(), row.count);
        std::string whole;
        for (const auto part : parts) {
            whole += part;
        }
        trial.expectEqual("the characters together", whole, row.text);
        trial.expectEqual("characterCount() of " + shown(row.text), text::characterCount(row.text), row.count);
    }
    trial.expectEqual("the first two characters", text::firstCharacters("e\xCC\x81xy", 2), "e\xCC\x81x");
    trial.expectEqual("the first three of two", text::firstCharacters("ab", 3), std::optional<std::string_view>{});
}

void knowsUtf8(Trial& trial) {
    const std::pair<std::string_view, bool> rows[] = {{"", true},
                                                      {"a\xC3\xA9\xF0\x9F\x98\x80", true},
                                                      {"\xFF", false},
                                                      {"\xC3", false},
                                                      {"\xC0\xAF", false},
                                                      {"\xED\xA0\x80", false},
                                                      {"\xF4\x90\x80\x80", false}};
    for (const auto& [text, isWell] : rows) {
        trial.expectEqual("isUtf8 of " + shown(text), text::isUtf8(text), isWell);
    }
}

std::string summaryOf(const std::optional<platform::Url>& url) {
    return url ? url->scheme + " " + url->host + " " + std::to_string(url->port) : "refused";
}

void leadsToTheServer(Trial& trial) {
    const std::pair<std::string, std::string> rows[] = {
        {"https://a.example", "https a.example 443"},
        {"HTTPS://A.Example:8443/p?q=1#f", "https a.example 8443"},
        {"http://127.0.0.1", "http 127.0.0.1 80"},
        {"https://[::1]:65535?q", "https ::1 65535"},
        {"https://a-b_c~.example:/%7Bx%7d/;=@:!$&'()*+,?/?#/?", "https a-b_c~.example 443"},
        {"app+1.0-x://page", "app+1.0-x page 0"},
    };
    for (const auto& [address, seen] : rows) {
        trial.expectEqual(address, summaryOf(trial.under.parseUrl(address)), seen);
    }
}

void refusesWhatIsNoAddress(Trial& trial) {
    const std::string zero(1, '\0');
    for (const std::string& address :
         std::initializer_list<std::string>{"",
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
                                            "https://a.example/" + std::string(platform::longestUrl, 'x')}) {
        trial.expectEqual(shown(address), summaryOf(trial.under.parseUrl(address)), "refused");
    }
}

} // namespace

Checks notificationChecks() {
    return {
        {"NotificationCenter", "calls the observers in order, while they are held", notifiesInOrder},
        {"NotificationCenter", "lets an observer remove another one and post again", observersMayChange},
    };
}

Checks textChecks() {
    return {
        {"Text", "counts characters as a person does and loses no byte", countsCharacters},
        {"Text", "knows UTF-8 from other bytes", knowsUtf8},
    };
}

Checks urlChecks() {
    return {
        {"Url", "names the server to which every reader of the address is led", leadsToTheServer},
        {"Url", "refuses a text that is no address of a server", refusesWhatIsNoAddress},
    };
}

} // namespace kivo::check
