/*
 * Parses metric samples written one to a line, all or nothing: the first malformed line empties
 * the result and is reported by its number. parse_exposition_text cuts the text into lines and
 * passes over blank ones and comments. For each other line a LineReader moves a single position,
 * mAt, from left to right through name, labels, value and timestamp, so its steps depend on being
 * called in that order. Values go through parse_metric_value, which also works on its own.
 */
#include "ExpositionText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace BPrivate {

namespace {

constexpr char kCommentStart = '#';
constexpr char kLabelsStart = '{';
constexpr char kLabelsEnd = '}';
constexpr char kLabelSeparator = ',';
constexpr char kLabelAssign = '=';
constexpr char kQuote = '"';
constexpr char kEscape = '\\';

struct NamedValue
{
	std::string_view text;
	double value;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Matched exactly, case included; these spellings are the only way to a value that isn't finite.
constexpr NamedValue kNamedValues[] = {
    {"NaN", std::numeric_limits<double>::quiet_NaN()},
    {"+Inf", kInfinity},
    {"-Inf", -kInfinity},
};

struct Escape
{
	char written;
	char meant;
};

// Any other character after a backslash makes the label value invalid.
constexpr Escape kEscapes[] = {{'\\', '\\'}, {'"', '"'}, {'n', '\n'}};

// Sample allows colons in metric names; _Labels does not allow them in label names.
bool is_name_start(char c, bool colonAllowed)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
	       (colonAllowed && c == ':');
}

bool is_name_char(char c, bool colonAllowed)
{
	return is_name_start(c, colonAllowed) || (c >= '0' && c <= '9');
}

bool is_blank(char c)
{
	return c == ' ' || c == '\t';
}

// Reads one line's sample, moving along it; each step says what it expected
// when the line is not a sample.
class LineReader
{
public:
	explicit LineReader(std::string_view line) : mLine(line) {}

	// From `up{job="a"} 1 1500` come the name up, the label job with value a, the value 1 and the
	// timestamp 1500. On failure the sample may be partly filled.
	bool Sample(MetricSample& sample, std::string& error)
	{
		_SkipBlanks();
		if (!_Name(sample.name, true))
			return _Fail("expected a metric name", error);
		bool blank = _Blanks();
		if (_Peek() == kLabelsStart) {
			if (!_Labels(sample, error))
				return false;
			blank = _Blanks();
		}
		// Without this, `up-1` would pass as up with the value -1. After labels only a blank
		// behind the brace counts, so `up {job="a"}1` fails too.
		if (!blank)
			return _Fail("expected a blank before the value", error);
		if (!parse_metric_value(_Word(), sample.value))
			return _Fail("expected a number, NaN, +Inf or -Inf as the value", error);
		_SkipBlanks();
		// The timestamp is optional; without one, sample.timestamp is left as it was.
		if (mAt < mLine.size()) {
			int64 timestamp = 0;
			if (!_Integer(_Word(), timestamp))
				return _Fail("expected a timestamp in milliseconds after the value", error);
			sample.timestamp = timestamp;
			_SkipBlanks();
		}
		if (mAt < mLine.size())
			return _Fail("unexpected text after the timestamp", error);
		return true;
	}

private:
	bool _Labels(MetricSample& sample, std::string& error)
	{
		// Steps over the opening brace, which the caller has already seen.
		mAt++;
		while (true) {
			_SkipBlanks();
			// Tested before each label, so `{}` and a trailing comma as in `{a="1",}` are
			// accepted, while `{,}` fails for want of a name.
			if (_Peek() == kLabelsEnd) {
				mAt++;
				return true;
			}
			std::string name;
			std::string value;
			if (!_Name(name, false))
				return _Fail("expected a label name or '}'", error);
			_SkipBlanks();
			if (_Peek() != kLabelAssign)
				return _Fail("expected '=' after label name", error);
			mAt++;
			_SkipBlanks();
			if (!_QuotedValue(value))
				return _Fail("expected a label value in double quotes", error);
			// Labels keep the order of the line, and a repeated name is kept as well.
			sample.labels.emplace_back(std::move(name), std::move(value));
			_SkipBlanks();
			if (_Peek() == kLabelSeparator)
				mAt++;
			else if (_Peek() != kLabelsEnd)
				return _Fail("expected ',' or '}' after a label", error);
		}
	}

	bool _Name(std::string& name, bool colonAllowed)
	{
		const size_t start = mAt;
		if (mAt >= mLine.size() || !is_name_start(mLine[mAt], colonAllowed))
			return false;
		while (mAt < mLine.size() && is_name_char(mLine[mAt], colonAllowed))
			mAt++;
		name = mLine.substr(start, mAt - start);
		return true;
	}

	bool _QuotedValue(std::string& value)
	{
		if (_Peek() != kQuote)
			return false;
		mAt++;
		while (mAt < mLine.size()) {
			// An escaped quote never gets to the test below, since the character after a backslash
			// is consumed together with it: `"a\"b"` gives a"b.
			const char c = mLine[mAt++];
			if (c == kQuote)
				return true;
			if (c != kEscape) {
				value += c;
				continue;
			}
			if (mAt >= mLine.size())
				return false;
			const char written = mLine[mAt++];
			bool known = false;
			for (const Escape& escape : kEscapes) {
				if (escape.written == written) {
					value += escape.meant;
					known = true;
				}
			}
			if (!known)
				return false;
		}
		// The line ended before the closing quote.
		return false;
	}

	// May return an empty view at the end of the line; both number parsers reject that.
	std::string_view _Word()
	{
		const size_t start = mAt;
		while (mAt < mLine.size() && !is_blank(mLine[mAt]))
			mAt++;
		return mLine.substr(start, mAt - start);
	}

	static bool _Integer(std::string_view text, int64& value)
	{
		const char* end = text.data() + text.size();
		const auto result = std::from_chars(text.data(), end, value);
		// The whole word has to be used up, so "12x" fails, as does a number too large for int64.
		return !text.empty() && result.ec == std::errc() && result.ptr == end;
	}

	// Whether there was at least one blank.
	bool _Blanks()
	{
		const size_t start = mAt;
		_SkipBlanks();
		return mAt > start;
	}

	void _SkipBlanks()
	{
		while (mAt < mLine.size() && is_blank(mLine[mAt]))
			mAt++;
	}

	// The '\0' given at the end equals none of the characters looked for, so callers need no
	// bounds check of their own.
	char _Peek() const { return mAt < mLine.size() ? mLine[mAt] : '\0'; }

	bool _Fail(const char* what, std::string& error) const
	{
		error = what;
		return false;
	}

	// A view of the caller's text, which has to outlive the reader; names and values are copied
	// out into the sample.
	std::string_view mLine;
	size_t mAt = 0;
};

} // namespace

bool parse_metric_value(std::string_view text, double& value)
{
	for (const NamedValue& named : kNamedValues) {
		if (text == named.text) {
			value = named.value;
			return true;
		}
	}
	// from_chars takes no sign of '+', and would take "inf" and "nan".
	if (text.starts_with('+'))
		text.remove_prefix(1);
	// Turns away words such as "inf" and "nan" by their first character. "-inf" gets past this and
	// is stopped by isfinite below.
	if (text.empty() || !(text[0] == '-' || text[0] == '.' || (text[0] >= '0' && text[0] <= '9')))
		return false;
	const char* end = text.data() + text.size();
	const auto result = std::from_chars(text.data(), end, value);
	return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

bool parse_exposition_text(std::string_view text, std::vector<MetricSample>& samples,
                           std::string& error)
{
	samples.clear();
	size_t start = 0;
	// Counts skipped lines too, so the number in an error is the line's place in the whole text. A
	// final newline puts start at the size and adds no empty line.
	for (size_t number = 1; start < text.size(); number++) {
		size_t end = text.find('\n', start);
		if (end == std::string_view::npos)
			end = text.size();
		std::string_view line = text.substr(start, end - start);
		start = end + 1;
		// With CRLF line ends the '\r' would otherwise stick to the last word and spoil its
		// number.
		if (line.ends_with('\r'))
			line.remove_suffix(1);
		const size_t first = line.find_first_not_of(" \t");
		if (first == std::string_view::npos || line[first] == kCommentStart)
			continue;
		MetricSample sample;
		std::string problem;
		if (!LineReader(line).Sample(sample, problem)) {
			error = "line " + std::to_string(number) + ": " + problem;
			samples.clear();
			return false;
		}
		samples.push_back(std::move(sample));
	}
	return true;
}

} // namespace BPrivate
