#include "kit/SensitiveText.h"

#include <gtest/gtest.h>

#include <sstream>

using kit::Rect;
using kit::TextLine;
namespace SensitiveText = kit::SensitiveText;
using Kind = SensitiveText::Kind;

namespace {

// Words of 10 pixels a letter, a letter's gap between them, on a line 20 high at y.
TextLine line(const std::string& text, double y) {
    TextLine result{text, Rect::null(), {}};
    std::istringstream words(text);
    double x = 10;
    for (std::string word; words >> word;) {
        result.words.push_back({word, Rect::make(x, y, 10.0 * word.size(), 20)});
        x += 10.0 * (word.size() + 1);
    }
    result.box = Rect::make(10, y, x - 20, 20);
    return result;
}

TEST(SensitiveTextTest, WordsAreToldApart) {
    EXPECT_EQ(SensitiveText::classify("<anna.rossi@example.it>,"), Kind::email);
    EXPECT_EQ(SensitiveText::classify("anna@localhost"), Kind::line);
    EXPECT_EQ(SensitiveText::classify("+393456789012"), Kind::number);
    EXPECT_EQ(SensitiveText::classify("2026-03-05"), Kind::line);
    EXPECT_EQ(SensitiveText::classify("123456"), Kind::line);
    EXPECT_EQ(SensitiveText::classify("ghp_16C7e42F292c6912E7710c838347Ae178B4a"), Kind::token);
    EXPECT_EQ(SensitiveText::classify("AKIAIOSFODNN7EXAMPLE"), Kind::token);
    EXPECT_EQ(SensitiveText::classify("123e4567-e89b-12d3-a456-426614174000"), Kind::token);
    EXPECT_EQ(SensitiveText::classify("ScreenTextRecognitionService.cpp:42:7"), Kind::line);
    EXPECT_EQ(SensitiveText::classify("internationalisation"), Kind::line);
}

TEST(SensitiveTextTest, LinesAreOfferedAndSensitiveRunsPreselected) {
    const auto offered = SensitiveText::candidates({
        line("Card 4111 1111 1111 1111 expires 2027-01-31", 0),
        line("Password: hunter2", 40),
        line("anna.rossi@example.it", 80),
        line("Nothing to hide here", 120),
    });
    ASSERT_EQ(offered.size(), 6u);
    // The lines first (the third is one address, offered once as it), then what they hold.
    EXPECT_EQ(offered[0].kind, Kind::line);
    EXPECT_FALSE(offered[0].preselected);
    EXPECT_EQ(offered[2].text, "Nothing to hide here");
    EXPECT_EQ(offered[3].kind, Kind::number);
    EXPECT_EQ(offered[3].text, "4111 1111 1111 1111");
    // Four words from x 60 to 250, grown by 3 (15% of the line's height) on every side.
    EXPECT_EQ(offered[3].box, Rect::make(57, -3, 196, 26));
    EXPECT_EQ(offered[4].kind, Kind::secret);
    EXPECT_EQ(offered[4].text, "hunter2");
    EXPECT_EQ(offered[5].kind, Kind::email);
    for (std::size_t i = 3; i < offered.size(); ++i) EXPECT_TRUE(offered[i].preselected) << offered[i].text;
}

} // namespace
