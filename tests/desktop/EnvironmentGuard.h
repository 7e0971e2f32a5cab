// Sets environment variables for one test and puts them back afterwards;
// a null value unsets the variable.
#ifndef CALIDRA_TESTS_ENVIRONMENT_GUARD_H
#define CALIDRA_TESTS_ENVIRONMENT_GUARD_H

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Overrides environment variables for as long as the object lives. The constructor saves each old
// value, or that there was none, before setting the new one, and the destructor puts them back. It
// cannot be copied, as a copy would restore them a second time.
class EnvironmentGuard
{
public:
	EnvironmentGuard(std::initializer_list<std::pair<const char*, const char*>> values)
	{
		for (const auto& [name, value] : values) {
			const char* old = getenv(name);
			mSaved.push_back(
			    {name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
			Set(name, value);
		}
	}

	~EnvironmentGuard()
	{
		// Backwards, so that a name listed twice ends with the value saved first.
		for (auto saved = mSaved.rbegin(); saved != mSaved.rend(); ++saved)
			Set(saved->first.c_str(), saved->second ? saved->second->c_str() : nullptr);
	}

	EnvironmentGuard(const EnvironmentGuard&) = delete;
	EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
	static void Set(const char* name, const char* value)
	{
		if (value != nullptr)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}

	std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

#endif // CALIDRA_TESTS_ENVIRONMENT_GUARD_H
