// What the display server hands its backend when a window's drawing is
// flushed: nothing for pixels that are already shown, and for a change only
// the smallest rectangle that holds it.
#include <DisplayServer.h>
#include <HeadlessBackend.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace BPrivate;

namespace {

// A headless screen that also keeps the rectangle of every Present.
class RecordingBackend : public HeadlessBackend
{
public:
	explicit RecordingBackend(std::vector<BRect>* presented)
	    : HeadlessBackend(40, 30), mPresented(presented)
	{
	}

	void Present(const std::vector<SceneWindow>& scene, BRect changed) override
	{
		mPresented->push_back(changed);
		HeadlessBackend::Present(scene, changed);
	}

private:
	std::vector<BRect>* mPresented;
};

constexpr int32 kWidth = 8;
constexpr int32 kHeight = 6;
constexpr uint8 kBackground = 0x20;

class DisplayServerDamageTest : public testing::Test
{
protected:
	DisplayServerDamageTest()
	    : server(std::make_unique<RecordingBackend>(&presented)),
	      bits(static_cast<size_t>(kWidth) * kHeight * 4, kBackground)
	{
		id = server.AddWindow(nullptr, BRect(10, 5, 10 + kWidth - 1, 5 + kHeight - 1),
		                      WindowLayer::kNormal, false);
		server.ShowWindow(id);
		Flush(BRect(0, 0, kWidth - 1, kHeight - 1));
		presented.clear();
	}

	void SetPixel(int32 x, int32 y, uint8 value)
	{
		for (int32 byte = 0; byte < 4; byte++)
			bits[(static_cast<size_t>(y) * kWidth + x) * 4 + byte] = value;
	}

	void Flush(BRect dirty)
	{
		server.UpdateWindowContent(id, bits.data(), kWidth * 4, kWidth, kHeight, dirty);
	}

	std::vector<BRect> presented;
	DisplayServer server;
	std::vector<uint8> bits;
	int32 id = -1;
};

TEST_F(DisplayServerDamageTest, ARedrawOfTheShownPixelsPresentsNothing)
{
	Flush(BRect(0, 0, kWidth - 1, kHeight - 1));
	Flush(BRect(2, 1, 4, 3));
	EXPECT_TRUE(presented.empty());
}

TEST_F(DisplayServerDamageTest, AChangePresentsOnlyTheRectangleThatHoldsIt)
{
	SetPixel(3, 1, 0x90);
	SetPixel(5, 4, 0x90);
	Flush(BRect(0, 0, kWidth - 1, kHeight - 1));
	ASSERT_EQ(presented.size(), 1u);
	EXPECT_EQ(presented[0], BRect(13, 6, 15, 9));

	Surface screen;
	ASSERT_EQ(server.ReadScreen(&screen), B_OK);
	EXPECT_EQ(screen.PixelAt(15, 9)[0], 0x90);
	EXPECT_EQ(screen.PixelAt(14, 9)[0], kBackground);

	// Outside the dirty rectangle a change is not taken yet.
	SetPixel(0, 0, 0x90);
	Flush(BRect(3, 1, 5, 4));
	EXPECT_EQ(presented.size(), 1u);
	Surface content;
	ASSERT_EQ(server.ReadWindow(id, &content), B_OK);
	EXPECT_EQ(content.PixelAt(0, 0)[0], kBackground);
}

} // namespace
