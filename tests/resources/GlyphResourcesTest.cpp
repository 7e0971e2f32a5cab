// The program's own resources as the build stores them, read from this test
// executable, which gets them the same way the program does.
#include <Bitmap.h>
#include <File.h>
#include <ResourceSet.h>
#include <Resources.h>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string own_executable()
{
	char path[PATH_MAX];
	// readlink writes no terminating NUL, so the string is built from the returned length. A
	// failure gives an empty path, which SetUp then reports when the file does not open.
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	return length > 0 ? std::string(path, length) : std::string();
}

// Lit pixels '#', unlit '.', anything else (partly lit, opaque black ...) '?'.
std::vector<std::string> picture_of(const BBitmap& bitmap)
{
	std::vector<std::string> rows;
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	// Bounds are inclusive, so IntegerHeight() is one less than the number of rows; the same holds
	// for the columns below.
	for (int32 row = 0; row <= bitmap.Bounds().IntegerHeight(); row++) {
		std::string line;
		for (int32 column = 0; column <= bitmap.Bounds().IntegerWidth(); column++) {
			const uint8* pixel = bits + row * bitmap.BytesPerRow() + column * 4;
			// Lit needs all four bytes at 255, so the order of the colour bytes does not matter
			// here. Unlit is decided by the alpha byte alone, whatever the colour is.
			bool lit = pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255 && pixel[3] == 255;
			line += lit ? '#' : pixel[3] == 0 ? '.' : '?';
		}
		rows.push_back(line);
	}
	return rows;
}

// All four edges are inclusive: {0, 0, 1, 5} is row 0, columns 1 to 5, five pixels wide.
struct PixelBox
{
	int32 top, bottom, left, right;
};

// The seven segments of a 7 x 15 digit, each two pixels thick.
const std::map<char, std::vector<PixelBox>> kSegments = {
    {'a', {{0, 0, 1, 5}, {1, 1, 2, 4}}},
    {'b', {{1, 6, 6, 6}, {2, 5, 5, 5}}},
    {'c', {{8, 13, 6, 6}, {9, 12, 5, 5}}},
    {'d', {{14, 14, 1, 5}, {13, 13, 2, 4}}},
    {'e', {{8, 13, 0, 0}, {9, 12, 1, 1}}},
    {'f', {{1, 6, 0, 0}, {2, 5, 1, 1}}},
    {'g', {{7, 7, 1, 5}, {6, 6, 2, 4}, {8, 8, 2, 4}}},
};

// Indexed by the digit itself; each letter must be a key of kSegments.
const char* const kDigitSegments[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                        "acdfg",  "acdefg", "abc",   "abcdefg", "abcfg"};

// Draws the expected digit without looking at the bitmap. For "bc" the right edge is lit in rows 1
// to 6 and 8 to 13, while row 7 stays dark because no box of those two segments covers it.
std::vector<std::string> digit_from_segments(const char* segments)
{
	std::vector<std::string> rows(15, std::string(7, '.'));
	for (const char* segment = segments; *segment != '\0'; segment++) {
		for (const PixelBox& box : kSegments.at(*segment)) {
			for (int32 row = box.top; row <= box.bottom; row++) {
				for (int32 column = box.left; column <= box.right; column++)
					rows[row][column] = '#';
			}
		}
	}
	return rows;
}

// clang-format off
const std::vector<std::string> kEight = {
	".#####.",
	"#.###.#",
	"##...##",
	"##...##",
	"##...##",
	"##...##",
	"#.###.#",
	".#####.",
	"#.###.#",
	"##...##",
	"##...##",
	"##...##",
	"##...##",
	"#.###.#",
	".#####.",
};

// Thirteen dark rows and two lit ones make up the height of 15 that the digits have too.
const std::vector<std::string> kPeriod = {
	"..", "..", "..", "..", "..", "..", "..", "..", "..", "..", "..", "..", "..",
	"##",
	"##",
};

// The ring fills the top four rows, and eleven dark rows complete the height of 15.
const std::vector<std::string> kDegree = {
	".##.",
	"#..#",
	"#..#",
	".##.",
	"....", "....", "....", "....", "....", "....", "....", "....", "....", "....", "....",
};
// clang-format on

class ProgramResources : public testing::Test
{
protected:
	// A failed ASSERT here keeps the test body from running, so the tests can use mResources
	// without checking it.
	void SetUp() override
	{
		BFile file(own_executable().c_str(), B_READ_ONLY);
		ASSERT_EQ(file.InitCheck(), B_OK);
		// The set takes ownership in AddResources, so the fixture never deletes this pointer. The
		// file may close at the end of SetUp because the resources are held in memory.
		mResources = new BResources(&file);
		ASSERT_EQ(mSet.AddResources(mResources), B_OK);
	}

	// Checks the format that picture_of relies on: 15 rows, since the bottom edge is 14, and four
	// bytes per pixel with no padding between rows. Callers must still check for null.
	const BBitmap* Glyph(const char* name, int32 width)
	{
		const BBitmap* bitmap = mSet.FindBitmap(name);
		EXPECT_NE(bitmap, nullptr);
		if (bitmap == nullptr)
			return nullptr;
		EXPECT_EQ(bitmap->ColorSpace(), B_RGBA32);
		EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, width - 1, 14));
		EXPECT_EQ(bitmap->BytesPerRow(), 4 * width);
		return bitmap;
	}

	BResourceSet mSet;
	BResources* mResources = nullptr;
};

} // namespace

TEST_F(ProgramResources, DigitsLightExactlyTheirSegments)
{
	for (int32 digit = 0; digit < 10; digit++) {
		std::string name = "Font15x7_" + std::to_string(digit);
		SCOPED_TRACE(name);
		const BBitmap* bitmap = Glyph(name.c_str(), 7);
		ASSERT_NE(bitmap, nullptr);
		EXPECT_EQ(picture_of(*bitmap), digit_from_segments(kDigitSegments[digit]));
	}
}

TEST_F(ProgramResources, EightPeriodAndDegreeRowByRow)
{
	struct Case
	{
		const char* name;
		int32 width;
		// A reference, which is fine because the pictures are constants that outlive the test.
		const std::vector<std::string>& rows;
	};
	// The eight is also compared with a picture written out by hand, so an error in the segment
	// table cannot hide behind the digit test.
	const Case cases[] = {
	    {"Font15x7_8", 7, kEight},
	    {"Font15x7_Period", 2, kPeriod},
	    {"Font15x7_Degree", 4, kDegree},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		const BBitmap* bitmap = Glyph(test.name, test.width);
		ASSERT_NE(bitmap, nullptr);
		EXPECT_EQ(picture_of(*bitmap), test.rows);
	}
}

TEST_F(ProgramResources, HoldTwelveGlyphsTheDeskbarStatusAndTheSignature)
{
	// The index counts from 0 within the type: 11 is the twelfth bitmap, and a missing index 12
	// proves there is no thirteenth.
	EXPECT_TRUE(mResources->GetResourceInfo('BBMP', 11, nullptr, nullptr, nullptr));
	EXPECT_FALSE(mResources->GetResourceInfo('BBMP', 12, nullptr, nullptr, nullptr));

	size_t size = 0;
	const void* status = mResources->LoadResource('CSTR', "be:deskbar_item_status", &size);
	ASSERT_NE(status, nullptr);
	// The length 8 takes in the NUL after the seven letters, so the stored string must carry its
	// terminator. The signature below likewise has 32 characters and a NUL.
	EXPECT_EQ(std::string(static_cast<const char*>(status), size), std::string("enabled", 8));

	const void* signature = mResources->LoadResource('MIMS', "BEOS:APP_SIG", &size);
	ASSERT_NE(signature, nullptr);
	EXPECT_EQ(std::string(static_cast<const char*>(signature), size),
	          std::string("application/x-vnd.Oskvel-Calidra", 33));
}
