/*
 * Parses resource lines in two stages: tokenize() splits a line into words and quoted texts, then
 * _ParseLine() checks the sequence of token kinds before it reads any value. Each accepted line
 * becomes one DescribedResource with its bytes ready to store. Parse() drives this and counts
 * lines for _Fail(); the first fault discards the resources collected so far and leaves the
 * message. A text without resources is accepted.
 */
#include "ResourceDescription.h"

#include <charconv>

namespace BPrivate {

namespace {

constexpr size_t kTypeCodeLength = 4;

struct Token
{
	enum Kind { kWord, kString, kTypeCode } kind;
	std::string text;
};

// Splits a line into words, "strings" and 'type codes'; false on an
// unterminated quote or a bad escape.
bool tokenize(std::string_view line, std::vector<Token>* tokens)
{
	size_t i = 0;
	while (i < line.size()) {
		char c = line[i];
		if (c == ' ' || c == '\t' || c == '\r') {
			i++;
			continue;
		}
		// Quoted text is consumed further down, so a '#' seen here is outside quotes and ends the
		// line; the tokens before it stand.
		if (c == '#')
			return true;
		if (c == '"' || c == '\'') {
			Token token{c == '"' ? Token::kString : Token::kTypeCode, {}};
			i++;
			// The closing quote must match the opening one, so an apostrophe inside "..." is
			// ordinary text.
			while (i < line.size() && line[i] != c) {
				if (line[i] == '\\') {
					// A backslash may precede a double quote or another backslash; any other pair,
					// such as \n, fails the line. The backslash is skipped and the character after
					// it is stored.
					if (i + 1 >= line.size() || (line[i + 1] != '"' && line[i + 1] != '\\'))
						return false;
					i++;
				}
				token.text += line[i++];
			}
			if (i >= line.size())
				return false;
			i++;
			tokens->push_back(std::move(token));
			continue;
		}
		size_t end = line.find_first_of(" \t\r#\"'", i);
		if (end == std::string_view::npos)
			end = line.size();
		tokens->push_back(Token{Token::kWord, std::string(line.substr(i, end - i))});
		i = end;
	}
	return true;
}

bool parse_id(const std::string& text, int32* id)
{
	// "-7" is accepted; "+7", "7a" and "2147483648", one above the int32 range, are not.
	auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *id);
	return error == std::errc() && end == text.data() + text.size();
}

} // namespace

status_t ResourceDescription::Parse(std::string_view text)
{
	mResources.clear();
	mError.clear();
	mLine = 0;
	size_t start = 0;
	// The <= lets an empty last line through. At the end of the text, start becomes size + 1,
	// which ends the loop.
	while (start <= text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string_view::npos)
			end = text.size();
		mLine++;
		status_t status = _ParseLine(text.substr(start, end - start));
		if (status != B_OK) {
			mResources.clear();
			return status;
		}
		start = end + 1;
	}
	return B_OK;
}

status_t ResourceDescription::_ParseLine(std::string_view line)
{
	std::vector<Token> tokens;
	if (!tokenize(line, &tokens))
		return _Fail("unterminated quote or bad escape");
	if (tokens.empty())
		return B_OK;

	const Token::Kind expected[] = {Token::kWord,   Token::kTypeCode, Token::kWord,
	                                Token::kString, Token::kWord,     Token::kString};
	bool shaped = tokens.size() == std::size(expected);
	for (size_t i = 0; shaped && i < tokens.size(); i++)
		shaped = tokens[i].kind == expected[i];
	// The shape is tested first: with fewer than six tokens the || stops before tokens[4] is
	// touched.
	if (!shaped || tokens[0].text != "resource" || tokens[4].text != "string")
		return _Fail("expected: resource 'TYPE' ID \"NAME\" string \"TEXT\"");

	DescribedResource resource;
	if (tokens[1].text.size() != kTypeCodeLength)
		return _Fail("a type code has four characters: '" + tokens[1].text + "'");
	// The first character ends up in the highest byte: 'ABCD' becomes 0x41424344. The cast to
	// uint8 keeps a byte above 0x7f from spreading its sign over the others.
	for (char c : tokens[1].text)
		resource.type = (resource.type << 8) | static_cast<uint8>(c);
	if (!parse_id(tokens[2].text, &resource.id))
		return _Fail("bad id \"" + tokens[2].text + "\"");
	resource.name = tokens[3].text;
	const std::string& value = tokens[5].text;
	resource.data.assign(value.begin(), value.end());
	// The NUL counts as data, so "hi" is stored as three bytes.
	resource.data.push_back('\0');
	mResources.push_back(std::move(resource));
	return B_OK;
}

status_t ResourceDescription::_Fail(const std::string& message)
{
	mError = "line " + std::to_string(mLine) + ": " + message;
	return B_BAD_DATA;
}

} // namespace BPrivate
