// Screen capture and synthetic input against a private Xvfb server.
#include "platform/JpegCodec.h"
#include "platform/testing/X11ProbeWindow.h"
#include "platform/testing/XvfbServer.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11SyntheticInput.h"

#include <gtest/gtest.h>

using namespace varnel;
using varnel::testing::X11ProbeWindow;
using varnel::testing::XvfbServer;

class X11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new XvfbServer(1024, 768); }
    static void TearDownTestSuite() { delete server; }
    static XvfbServer* server;
};
XvfbServer* X11Test::server = nullptr;

TEST_F(X11Test, CapturesTheWholeScreenWithAWindowInPlace)
{
    X11ProbeWindow probe(server->name(), 300, 200, 120, 80, 0x2060E0);
    for (auto method : {X11ScreenCapture::Method::SharedMemoryWhereAvailable, X11ScreenCapture::Method::PlainGetImage}) {
        X11ScreenCapture capture(server->name(), method);
        const Bitmap screen = capture.capture();
        EXPECT_EQ(capture.usesSharedMemory(), method == X11ScreenCapture::Method::SharedMemoryWhereAvailable);
        ASSERT_EQ(screen.width, 1024);
        ASSERT_EQ(screen.height, 768);
        EXPECT_EQ(screen.rgbAt(300, 200), 0x2060E0u);
        EXPECT_EQ(screen.rgbAt(419, 279), 0x2060E0u);
        EXPECT_NE(screen.rgbAt(299, 200), 0x2060E0u);
        EXPECT_NE(screen.rgbAt(420, 280), 0x2060E0u);
    }
}

TEST_F(X11Test, RepeatedSharedMemoryCapturesSeeChanges)
{
    X11ScreenCapture capture(server->name());
    {
        X11ProbeWindow probe(server->name(), 0, 0, 50, 50, 0x00FF00);
        EXPECT_EQ(capture.capture().rgbAt(10, 10), 0x00FF00u);
    }
    X11ProbeWindow probe(server->name(), 0, 0, 50, 50, 0xFF0000);
    EXPECT_EQ(capture.capture().rgbAt(10, 10), 0xFF0000u);
}

TEST_F(X11Test, ClicksReachTheWindowUnderTheCursor)
{
    X11ProbeWindow probe(server->name(), 50, 150, 200, 100, 0xFFFFFF);
    X11SyntheticInput input(server->name());
    const struct { MouseButton button; int number; } cases[] = {{MouseButton::Left, 1}, {MouseButton::Right, 3}};
    for (const auto& c : cases) {
        input.moveCursor(100, 200);
        input.pressButton(c.button);
        input.releaseButton(c.button);
        const auto click = probe.nextClick();
        ASSERT_TRUE(click);
        EXPECT_EQ(click->button, c.number);
        EXPECT_EQ(click->rootX, 100);
        EXPECT_EQ(click->rootY, 200);
    }
}

TEST_F(X11Test, TypesCharactersWithTheModifiersOfTheLayout)
{
    X11ProbeWindow probe(server->name(), 0, 0, 100, 100, 0xFFFFFF);
    probe.focus();
    X11SyntheticInput input(server->name());
    const struct { const char* layout; std::u32string text; const char* expected; } cases[] = {
        {"us", U"aZ @#~|{}", "aZ @#~|{}"},
        {"de", U"yZ @\\{}[]~|\u20AC\u00B5\u00C4!", "yZ @\\{}[]~|\u20AC\u00B5\u00C4!"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(server->setKeyboardLayout(c.layout));
        for (char32_t ch : c.text)
            EXPECT_TRUE(input.typeCharacter(ch, true)) << c.layout << " " << int(ch);
        EXPECT_EQ(probe.typedText(), c.expected) << c.layout;
    }
    ASSERT_TRUE(server->setKeyboardLayout("us"));
}

TEST_F(X11Test, CharactersTheLayoutLacksAreTypedOnASpareKey)
{
    X11ProbeWindow probe(server->name(), 0, 0, 100, 100, 0xFFFFFF);
    probe.focus();
    X11SyntheticInput input(server->name());
    ASSERT_TRUE(server->setKeyboardLayout("us"));
    // More characters than spare keys are needed at once never matter: each is typed when mapped.
    const std::u32string text = U"\u00E4\u00F6\u00FC\u00DF\u00C4\u00D6\u00DC\u20AC a\u00E9\u00E4";
    for (char32_t ch : text)
        EXPECT_TRUE(input.typeCharacter(ch, true)) << int(ch);
    EXPECT_EQ(probe.typedText(), "\u00E4\u00F6\u00FC\u00DF\u00C4\u00D6\u00DC\u20AC a\u00E9\u00E4");
    // Held Shift on the bare key of an umlaut gives its capital, as on a layout that has it.
    input.pressKey(Key::Shift);
    EXPECT_TRUE(input.typeCharacter(U'\u00FC', false));
    input.releaseKey(Key::Shift);
    EXPECT_EQ(probe.typedText(), "\u00DC");
    ASSERT_TRUE(server->setKeyboardLayout("us"));
}

TEST_F(X11Test, HeldModifiersApplyToBareKeys)
{
    X11ProbeWindow probe(server->name(), 0, 0, 100, 100, 0xFFFFFF);
    probe.focus();
    X11SyntheticInput input(server->name());
    ASSERT_TRUE(server->setKeyboardLayout("de"));
    input.pressKey(Key::Shift);
    EXPECT_TRUE(input.typeCharacter(U'a', false));
    EXPECT_TRUE(input.typeCharacter(U'@', false)); // the bare key of '@' is 'q'
    input.releaseKey(Key::Shift);
    input.pressKey(Key::End);
    input.releaseKey(Key::End);
    EXPECT_FALSE(input.typeCharacter(U'\u0007', true)) << "no keysym stands for a control character";
    EXPECT_EQ(probe.typedText(), "AQ<End>");
    ASSERT_TRUE(server->setKeyboardLayout("us"));
}
