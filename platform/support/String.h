// A byte string that is never null: String() always gives a NUL-terminated
// text, empty when nothing was set. Lengths count bytes, not characters.
#ifndef _B_STRING_H
#define _B_STRING_H

#include <string>

#include <SupportDefs.h>

// Owns its bytes in a single std::string. Null texts are taken as empty, except by the searches,
// which answer -1. The modifying methods return the object itself, so calls can be chained.
class BString
{
public:
	BString();
	// Not explicit, so a literal can be passed wherever a BString is expected.
	BString(const char* string);
	// Copies up to maxLength bytes, fewer when a NUL comes first, and none when maxLength is zero
	// or negative.
	BString(const char* string, int32 maxLength);
	BString(const BString& string);
	BString(BString&& string) noexcept;
	~BString();

	// The pointer belongs to the string and may become invalid with the next change to it.
	const char* String() const;
	int32 Length() const;
	int32 CountChars() const;
	bool IsEmpty() const;

	BString& operator=(const BString& string);
	BString& operator=(BString&& string) noexcept;
	BString& operator=(const char* string);
	BString& operator=(char c);

	BString& SetTo(const char* string);
	BString& SetTo(const char* string, int32 maxLength);
	BString& SetTo(const BString& string);
	BString& SetTo(char c, int32 count);
	// Takes over the text of `from` and leaves that string empty; adopting itself changes nothing.
	BString& Adopt(BString& from);

	BString& operator+=(const BString& string);
	BString& operator+=(const char* string);
	BString& operator+=(char c);
	BString& Append(const BString& string);
	BString& Append(const char* string);
	BString& Append(const char* string, int32 length);
	BString& Append(char c, int32 count);
	BString& Prepend(const char* string);
	BString& Prepend(const BString& string);

	BString& Truncate(int32 newLength);
	BString& Remove(int32 from, int32 length);
	BString& Insert(const char* string, int32 position);

	// Formatting appends, as the platform's streaming operators do.
	BString& operator<<(const char* string);
	BString& operator<<(const BString& string);
	BString& operator<<(char c);
	// With int, long and long long each present in both signs, a 64-bit integer finds an exact
	// match whichever of these types the platform defines it as.
	BString& operator<<(int value);
	BString& operator<<(unsigned int value);
	BString& operator<<(long value);
	BString& operator<<(unsigned long value);
	BString& operator<<(long long value);
	BString& operator<<(unsigned long long value);
	BString& operator<<(float value);
	BString& operator<<(double value);

	// Byte-wise comparisons, like strcmp; a null string compares as empty.
	int Compare(const BString& string) const;
	int Compare(const char* string) const;
	int Compare(const BString& string, int32 length) const;
	int Compare(const char* string, int32 length) const;
	// Ignores case byte by byte and stops at the first NUL.
	int ICompare(const BString& string) const;
	int ICompare(const char* string) const;

	bool operator==(const BString& string) const;
	bool operator!=(const BString& string) const;
	bool operator<(const BString& string) const;
	bool operator<=(const BString& string) const;
	bool operator>(const BString& string) const;
	bool operator>=(const BString& string) const;
	// Compares without building a temporary BString from the text.
	bool operator==(const char* string) const;
	bool operator!=(const char* string) const;
	bool operator<(const char* string) const;
	bool operator>(const char* string) const;

	// -1 when not found.
	int32 FindFirst(const char* string, int32 fromOffset = 0) const;
	int32 FindFirst(char c, int32 fromOffset = 0) const;
	int32 FindLast(const char* string) const;
	int32 FindLast(char c) const;

	BString& ToLower();
	BString& ToUpper();

	// Out of range gives 0.
	char ByteAt(int32 index) const;
	char operator[](int32 index) const;

private:
	std::string mData;
};

// These let a plain C string stand on the left of the operator.
bool operator==(const char* a, const BString& b);
bool operator!=(const char* a, const BString& b);
bool operator<(const char* a, const BString& b);

int Compare(const BString& a, const BString& b);
int ICompare(const BString& a, const BString& b);

#endif // _B_STRING_H
