// Plain GET requests for another machine's sensors, through libcurl, which
// is loaded with the first client (without it a request fails, saying
// why). Every request has a deadline for the whole exchange; a body over
// the limit is
// given up as it arrives; redirects are followed a few times, between http
// and https only; TLS peers are verified, against the system's authorities
// or a file of the caller's. Credentials go only to the host the request
// was made to, and no message of ours carries them.
//
// One request at a time: the connection is kept for the next.
#ifndef _HTTP_CLIENT_H
#define _HTTP_CLIENT_H

#include <chrono>
#include <string>

#include <SupportDefs.h>

namespace BPrivate {

struct HttpCredentials
{
	// Sent as "Authorization: Bearer ..."; "" for none.
	std::string bearerToken;
	// Basic credentials, when the user is not "".
	std::string user;
	std::string password;

	// Overwrites the secrets before the memory goes back.
	~HttpCredentials();
};

struct HttpAnswer
{
	// Why there is no answer ("Connection refused", "the body is over 4 MB");
	// "" when the server answered, whatever its status.
	std::string failure;
	long status = 0;
	std::string body;
};

class HttpClient
{
public:
	static constexpr size_t kLargestBody = 4 * 1024 * 1024;
	static constexpr long kMostRedirects = 5;

	// `authorities` is a file of the certificates to trust, "" for the
	// system's.
	HttpClient(std::chrono::milliseconds deadline, const HttpCredentials& credentials,
	           std::string authorities = "");
	~HttpClient();

	HttpClient(const HttpClient&) = delete;
	HttpClient& operator=(const HttpClient&) = delete;

	HttpAnswer Get(const std::string& url);

	// `text` made safe for a URL's query.
	static std::string Escape(const std::string& text);

private:
	void* mCurl;
	const std::chrono::milliseconds mDeadline;
	const std::string mAuthorities;
};

} // namespace BPrivate

#endif // _HTTP_CLIENT_H
