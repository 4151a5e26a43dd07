// Device services: the tick clock, saved time stamps and opening addresses.
#include <gtest/gtest.h>


#include "platform/core/core_probe.h"
#include "platform/core/text_controls.h"
#include "platform/device/device.h"

namespace {

using engine::parse_time_stamp;
using engine::ticks_from_civil;

TEST(Device, TicksFromCivil) {
    // Ticks count from the first day of year 1, so that day is 0 and the next is exactly one day
    // of ticks.
    EXPECT_EQ(ticks_from_civil(1, 1, 1), 0);
    EXPECT_EQ(ticks_from_civil(1, 1, 2), engine::ticks_per_day);
    EXPECT_EQ(ticks_from_civil(2000, 1, 1), 630822816000000000);
    // Leap days: 2000 has one, 1900 does not.
    EXPECT_EQ(ticks_from_civil(2000, 3, 1) - ticks_from_civil(2000, 2, 28), 2 * engine::ticks_per_day);
    EXPECT_EQ(ticks_from_civil(1900, 3, 1) - ticks_from_civil(1900, 2, 28), engine::ticks_per_day);
    // One second before midnight on the last day of a year: adding it must carry through the day,
    // month and year together.
    EXPECT_EQ(ticks_from_civil(2024, 12, 31, 23, 59, 59) + engine::ticks_per_second, ticks_from_civil(2025, 1, 1));
    // The time of day adds 43200 + 1800 + 15 = 45015 seconds to the midnight value above.
    EXPECT_EQ(ticks_from_civil(2000, 1, 1, 12, 30, 15),
              630822816000000000 + (12 * 3600 + 30 * 60 + 15) * engine::ticks_per_second);
}

TEST(Device, InjectedClock) {
    engine::Log log;
    engine::Device d(log);
    d.set_clock(ticks_from_civil(2020, 5, 1));
    // The result is compared exactly, so an injected clock must move only when told to: 1 May plus
    // one day is 2 May at midnight.
    d.advance_clock(engine::ticks_per_day);
    EXPECT_EQ(d.local_ticks(), ticks_from_civil(2020, 5, 2));
    d.use_system_clock();
    // The real clock is somewhere after 2020.
    EXPECT_GT(d.local_ticks(), ticks_from_civil(2020, 1, 1));
}

// An empty value means the text must be refused, which keeps refusal apart from a valid stamp of
// 0.
struct StampCase {
    const char* text;
    std::optional<std::uint64_t> value;
};

TEST(Device, ParseTimeStamp) {
    // Only a whole string of decimal digits that fits in 64 bits is accepted. The limit is tested
    // from both sides: 18446744073709551615 parses, one more does not. Leading zeros are allowed,
    // so "007" gives 7.
    const StampCase cases[] = {
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"a12", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1.5", std::nullopt},
        {"18446744073709551616", std::nullopt}, // 2^64
        {"99999999999999999999999", std::nullopt},
        {"0", 0},
        {"630822816000000000", 630822816000000000ull},
        {"18446744073709551615", 18446744073709551615ull},
        {"007", 7},
    };
    // The quotes in the failure text make leading and trailing spaces visible.
    for (const StampCase& c : cases) EXPECT_EQ(parse_time_stamp(c.text), c.value) << '"' << c.text << '"';
    // Absent: a string_view with no data at all.
    EXPECT_EQ(parse_time_stamp(std::string_view{}), std::nullopt);
}

TEST(Device, OpenUrlRefusesNonWebSchemesAndRecordsTheRest) {
    engine::Engine e(core_test::test_config());
    ASSERT_FALSE(e.config().open_urls); // tests never start a browser
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "xdg-open",
                             "https://a.example/ x", "https://a.example/\nrm -rf", "", "--help", "HTTPS//x",
                             "https://a.example/\vx", "https://a.example/\fx", "https://a.example/\x1b[2Jx",
                             "https://a.example/\x7fx", "https://a.example/\tx",
                             // Unicode controls: C1 (NEL, CSI), line and paragraph separators, bidi
                             // override, embedding, isolate and mark; and bytes that are no UTF-8 at all.
                             "https://a.example/\u0085x", "https://a.example/\u009b2Jx", "https://a.example/\u2028x",
                             "https://a.example/\u2029x", "https://a.example/\u202egpj.exe", "https://a.example/\u202ax",
                             "https://a.example/\u2066x", "https://a.example/\u200fx", "https://a.example/\x9b" "2Jx",
                             "https://a.example/\xc0\xafx", "https://a.example/\xed\xa0\x80x", "https://a.example/\xe2\x80"};
    for (const char* url : refused) EXPECT_FALSE(e.device().open_url(url)) << url;
    EXPECT_TRUE(e.device().opened_urls().empty());
    EXPECT_TRUE(e.log().contains("open address refused"));
    // The refusals reach the log with their control characters shown, not sent.
    for (const std::string& line : e.log().lines()) {
        for (char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\t') << line;
        EXPECT_EQ(engine::find_hidden_control(line), line.find('\t')) << line;
    }
    EXPECT_TRUE(e.log().contains("https://a.example/\\x1b[2Jx"));
    EXPECT_TRUE(e.log().contains("https://a.example/\\u{202e}gpj.exe"));
    EXPECT_TRUE(e.log().contains("https://a.example/\\x9b2Jx"));

    // Shell syntax is just part of the address: it goes to the opener as one argument.
    const char* taken[] = {"https://example.com/game?a=1&b=2", "http://example.com/$(reboot);`id`|x",
                           "https://example.com/caf\u00e9/\u65e5\u672c", // plain letters of any script
                           "market://details?id=com.example.game", "itms-apps://itunes.example.com/app/id1"};
    for (const char* url : taken) EXPECT_TRUE(e.device().open_url(url)) << url;
    EXPECT_EQ(e.device().opened_urls(), (std::vector<std::string>(std::begin(taken), std::end(taken))));
}

} // namespace
