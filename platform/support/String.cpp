/*
 * Implements BString as a thin layer over one std::string, mData. The helpers at the top guard the
 * edges: null pointers become empty texts, lengths are bounded, and comparison results are reduced
 * to -1, 0 or 1. Most operators forward to a named method such as SetTo(), Append() or Compare(),
 * so a rule changed there reaches them as well. Positions and counts arrive as signed int32 and
 * are checked before they are cast to size_t, where a negative number would turn into a huge one.
 */
#include "String.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Bytes of string up to maxLength, never reading past its NUL.
size_t bounded_length(const char* string, int32 maxLength)
{
	if (string == nullptr || maxLength <= 0)
		return 0;
	// The search stops at the first NUL or after maxLength bytes, so a source without a terminator
	// works if that many bytes are readable. With maxLength 4, "ab" gives 2 and "abcdef" gives 4.
	const void* end = std::memchr(string, '\0', static_cast<size_t>(maxLength));
	return end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - string)
	                      : static_cast<size_t>(maxLength);
}

// std::string must not be given a null pointer, so null is turned into an empty text before it
// gets there.
const char* safe(const char* string)
{
	return string != nullptr ? string : "";
}

int sign_of(int value)
{
	return (value > 0) - (value < 0);
}

// Walks both texts together until the bytes differ or both end. If only one ends, its NUL differs
// from the other's byte, so the shorter text sorts first: "ab" against "ABC" gives -1.
int lower_compare(const char* a, const char* b)
{
	for (;; a++, b++) {
		// tolower() is defined only for unsigned char values and EOF; without the cast, a byte
		// from 0x80 up could arrive as a negative number.
		const int ca = std::tolower(static_cast<unsigned char>(*a));
		const int cb = std::tolower(static_cast<unsigned char>(*b));
		if (ca != cb || ca == 0)
			return sign_of(ca - cb);
	}
}

template <typename Value> void append_formatted(std::string& to, const char* format, Value value)
{
	char text[64];
	const int length = std::snprintf(text, sizeof(text), format, value);
	// snprintf() returns the length the whole text would have had, even when it was cut to fit.
	// The minimum keeps the append within the 63 characters really written; a negative result, an
	// error, appends nothing.
	if (length > 0)
		to.append(text, std::min(static_cast<size_t>(length), sizeof(text) - 1));
}

} // namespace

BString::BString() = default;

BString::BString(const char* string) : mData(safe(string))
{
}

BString::BString(const char* string, int32 maxLength)
    : mData(safe(string), bounded_length(string, maxLength))
{
}

BString::BString(const BString& string) = default;

// A moved-from std::string is valid but its content is unspecified, so the source is cleared to
// make it reliably empty.
BString::BString(BString&& string) noexcept : mData(std::move(string.mData))
{
	string.mData.clear();
}

BString::~BString() = default;

const char* BString::String() const
{
	return mData.c_str();
}

int32 BString::Length() const
{
	return static_cast<int32>(mData.size());
}

int32 BString::CountChars() const
{
	// UTF-8: every byte that does not continue a sequence starts a character.
	return static_cast<int32>(std::count_if(mData.begin(), mData.end(), [](char c) {
		// Continuation bytes have 10 as their top two bits. The two bytes C3 A9 of one accented
		// letter count once: C3 masks to C0 and is counted, A9 masks to 80 and is not.
		return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
	}));
}

bool BString::IsEmpty() const
{
	return mData.empty();
}

BString& BString::operator=(const BString& string) = default;

BString& BString::operator=(BString&& string) noexcept
{
	// Without this test, moving a string onto itself would end with clear() and lose the text.
	// Adopt() comes through here too.
	if (this != &string) {
		mData = std::move(string.mData);
		string.mData.clear();
	}
	return *this;
}

BString& BString::operator=(const char* string)
{
	return SetTo(string);
}

BString& BString::operator=(char c)
{
	mData.assign(1, c);
	return *this;
}

BString& BString::SetTo(const char* string)
{
	mData.assign(safe(string));
	return *this;
}

BString& BString::SetTo(const char* string, int32 maxLength)
{
	mData.assign(safe(string), bounded_length(string, maxLength));
	return *this;
}

BString& BString::SetTo(const BString& string)
{
	return *this = string;
}

BString& BString::SetTo(char c, int32 count)
{
	// A negative count is taken as 0 and leaves the string empty.
	mData.assign(static_cast<size_t>(std::max<int32>(count, 0)), c);
	return *this;
}

BString& BString::Adopt(BString& from)
{
	return *this = std::move(from);
}

BString& BString::operator+=(const BString& string)
{
	return Append(string);
}

BString& BString::operator+=(const char* string)
{
	return Append(string);
}

BString& BString::operator+=(char c)
{
	mData.push_back(c);
	return *this;
}

BString& BString::Append(const BString& string)
{
	mData.append(string.mData);
	return *this;
}

BString& BString::Append(const char* string)
{
	mData.append(safe(string));
	return *this;
}

BString& BString::Append(const char* string, int32 length)
{
	mData.append(safe(string), bounded_length(string, length));
	return *this;
}

BString& BString::Append(char c, int32 count)
{
	mData.append(static_cast<size_t>(std::max<int32>(count, 0)), c);
	return *this;
}

BString& BString::Prepend(const char* string)
{
	mData.insert(0, safe(string));
	return *this;
}

BString& BString::Prepend(const BString& string)
{
	mData.insert(0, string.mData);
	return *this;
}

BString& BString::Truncate(int32 newLength)
{
	if (newLength < 0)
		newLength = 0;
	// Only ever shortens: a length at or beyond the current one changes nothing, where resize()
	// alone would pad with NUL bytes. The cut is by bytes and can fall inside a UTF-8 character.
	if (static_cast<size_t>(newLength) < mData.size())
		mData.resize(static_cast<size_t>(newLength));
	return *this;
}

BString& BString::Remove(int32 from, int32 length)
{
	// A start outside the text is ignored, while a length past the end is cut by erase(): removing
	// 10 bytes from offset 4 of "abcdef" leaves "abcd".
	if (from >= 0 && length > 0 && static_cast<size_t>(from) < mData.size())
		mData.erase(static_cast<size_t>(from), static_cast<size_t>(length));
	return *this;
}

BString& BString::Insert(const char* string, int32 position)
{
	// A position equal to the length is allowed and appends. Anything beyond is ignored, as
	// insert() would throw.
	if (position >= 0 && static_cast<size_t>(position) <= mData.size())
		mData.insert(static_cast<size_t>(position), safe(string));
	return *this;
}

BString& BString::operator<<(const char* string)
{
	return Append(string);
}

BString& BString::operator<<(const BString& string)
{
	return Append(string);
}

BString& BString::operator<<(char c)
{
	return *this += c;
}

BString& BString::operator<<(int value)
{
	append_formatted(mData, "%d", value);
	return *this;
}

BString& BString::operator<<(unsigned int value)
{
	append_formatted(mData, "%u", value);
	return *this;
}

BString& BString::operator<<(long value)
{
	append_formatted(mData, "%ld", value);
	return *this;
}

BString& BString::operator<<(unsigned long value)
{
	append_formatted(mData, "%lu", value);
	return *this;
}

BString& BString::operator<<(long long value)
{
	append_formatted(mData, "%lld", value);
	return *this;
}

BString& BString::operator<<(unsigned long long value)
{
	append_formatted(mData, "%llu", value);
	return *this;
}

BString& BString::operator<<(float value)
{
	// Two decimals, rounded: 3.14159 appends "3.14".
	append_formatted(mData, "%.2f", static_cast<double>(value));
	return *this;
}

BString& BString::operator<<(double value)
{
	append_formatted(mData, "%.2f", value);
	return *this;
}

int BString::Compare(const BString& string) const
{
	// compare() may return any positive or negative number. This overload compares the full stored
	// length, whereas the C string one stops at the first NUL.
	return sign_of(mData.compare(string.mData));
}

int BString::Compare(const char* string) const
{
	return sign_of(std::strcmp(mData.c_str(), safe(string)));
}

int BString::Compare(const BString& string, int32 length) const
{
	return Compare(string.String(), length);
}

int BString::Compare(const char* string, int32 length) const
{
	// A limit of zero or less compares no bytes, so the texts count as equal. With length 2,
	// "abcd" and "abxy" are equal as well.
	if (length <= 0)
		return 0;
	return sign_of(std::strncmp(mData.c_str(), safe(string), static_cast<size_t>(length)));
}

int BString::ICompare(const BString& string) const
{
	return lower_compare(mData.c_str(), string.String());
}

int BString::ICompare(const char* string) const
{
	return lower_compare(mData.c_str(), safe(string));
}

bool BString::operator==(const BString& string) const
{
	return mData == string.mData;
}

bool BString::operator!=(const BString& string) const
{
	return mData != string.mData;
}

bool BString::operator<(const BString& string) const
{
	return Compare(string) < 0;
}

bool BString::operator<=(const BString& string) const
{
	return Compare(string) <= 0;
}

bool BString::operator>(const BString& string) const
{
	return Compare(string) > 0;
}

bool BString::operator>=(const BString& string) const
{
	return Compare(string) >= 0;
}

bool BString::operator==(const char* string) const
{
	return Compare(string) == 0;
}

bool BString::operator!=(const char* string) const
{
	return Compare(string) != 0;
}

bool BString::operator<(const char* string) const
{
	return Compare(string) < 0;
}

bool BString::operator>(const char* string) const
{
	return Compare(string) > 0;
}

int32 BString::FindFirst(const char* string, int32 fromOffset) const
{
	if (string == nullptr || fromOffset < 0)
		return -1;
	// The result counts from the start of the text, not from fromOffset: "bc" in "abcabc" from
	// offset 2 gives 4. An offset beyond the end finds nothing.
	const size_t found = mData.find(string, static_cast<size_t>(fromOffset));
	return found == std::string::npos ? -1 : static_cast<int32>(found);
}

int32 BString::FindFirst(char c, int32 fromOffset) const
{
	if (fromOffset < 0)
		return -1;
	const size_t found = mData.find(c, static_cast<size_t>(fromOffset));
	return found == std::string::npos ? -1 : static_cast<int32>(found);
}

int32 BString::FindLast(const char* string) const
{
	if (string == nullptr)
		return -1;
	// An empty search text matches at the very end, so the result is then the length.
	const size_t found = mData.rfind(string);
	return found == std::string::npos ? -1 : static_cast<int32>(found);
}

int32 BString::FindLast(char c) const
{
	const size_t found = mData.rfind(c);
	return found == std::string::npos ? -1 : static_cast<int32>(found);
}

BString& BString::ToLower()
{
	// Works byte by byte through the C locale, and in the default "C" locale only A to Z change,
	// which leaves multi-byte UTF-8 characters as they are.
	for (char& c : mData)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return *this;
}

BString& BString::ToUpper()
{
	for (char& c : mData)
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	return *this;
}

char BString::ByteAt(int32 index) const
{
	// The index is tested for being negative first, since the cast would hide that. The
	// terminator's position counts as out of range and gives 0 as well.
	if (index < 0 || static_cast<size_t>(index) >= mData.size())
		return 0;
	return mData[static_cast<size_t>(index)];
}

char BString::operator[](int32 index) const
{
	return ByteAt(index);
}

bool operator==(const char* a, const BString& b)
{
	return b == a;
}

bool operator!=(const char* a, const BString& b)
{
	return b != a;
}

bool operator<(const char* a, const BString& b)
{
	// The operands are swapped, so the relation is mirrored: a < b is asked as b > a.
	return b > a;
}

int Compare(const BString& a, const BString& b)
{
	return a.Compare(b);
}

int ICompare(const BString& a, const BString& b)
{
	return a.ICompare(b);
}
