#include "HttpClient.h"

#include <mutex>

#include <curl/curl.h>

namespace BPrivate {

namespace {

constexpr char kProtocols[] = "http,https";
// Whatever the server offers: the limit applies to what it unpacks to.
constexpr char kAnyEncoding[] = "";

struct Receiver
{
	std::string body;
	bool tooLarge = false;
};

size_t receive(char* data, size_t size, size_t count, void* user)
{
	auto* receiver = static_cast<Receiver*>(user);
	const size_t bytes = size * count;
	if (receiver->body.size() + bytes > HttpClient::kLargestBody) {
		receiver->tooLarge = true;
		// Less than was handed in: libcurl ends the transfer.
		return 0;
	}
	receiver->body.append(data, bytes);
	return bytes;
}

void init_curl_once()
{
	static std::once_flag once;
	std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void wipe(std::string& secret)
{
	volatile char* bytes = secret.data();
	for (size_t i = 0; i < secret.size(); i++)
		bytes[i] = 0;
	secret.clear();
}

} // namespace

HttpCredentials::~HttpCredentials()
{
	wipe(bearerToken);
	wipe(password);
}

HttpClient::HttpClient(std::chrono::milliseconds deadline, const HttpCredentials& credentials,
                       std::string authorities)
    : mCurl(nullptr), mDeadline(deadline), mAuthorities(std::move(authorities))
{
	init_curl_once();
	CURL* curl = curl_easy_init();
	mCurl = curl;
	if (curl == nullptr)
		return;
	// libcurl copies the strings it is given.
	if (!credentials.bearerToken.empty()) {
		curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
		curl_easy_setopt(curl, CURLOPT_XOAUTH2_BEARER, credentials.bearerToken.c_str());
	} else if (!credentials.user.empty()) {
		curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
		curl_easy_setopt(curl, CURLOPT_USERNAME, credentials.user.c_str());
		curl_easy_setopt(curl, CURLOPT_PASSWORD, credentials.password.c_str());
	}
}

HttpClient::~HttpClient()
{
	if (mCurl != nullptr)
		curl_easy_cleanup(static_cast<CURL*>(mCurl));
}

HttpAnswer HttpClient::Get(const std::string& url)
{
	CURL* curl = static_cast<CURL*>(mCurl);
	if (curl == nullptr)
		return {"no HTTP client could be made", 0, ""};
	Receiver receiver;
	char message[CURL_ERROR_SIZE] = "";
	curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
	curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
	// The reading thread is not the main one: no alarm signals for timeouts.
	curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(mDeadline.count()));
	curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kProtocols);
	curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
	curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
	curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMostRedirects);
	curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
	curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
	if (!mAuthorities.empty())
		curl_easy_setopt(curl, CURLOPT_CAINFO, mAuthorities.c_str());
	curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, kAnyEncoding);
	curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kLargestBody));
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver);
	curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);

	const CURLcode result = curl_easy_perform(curl);
	curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
	HttpAnswer answer;
	if (receiver.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
		answer.failure = "the body is over 4 MB";
		return answer;
	}
	if (result != CURLE_OK) {
		answer.failure = message[0] != '\0' ? message : curl_easy_strerror(result);
		return answer;
	}
	curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
	answer.body = std::move(receiver.body);
	return answer;
}

std::string HttpClient::Escape(const std::string& text)
{
	init_curl_once();
	char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
	if (escaped == nullptr)
		return "";
	std::string result = escaped;
	curl_free(escaped);
	return result;
}

} // namespace BPrivate
