// Sets an environment variable for the life of the object, or unsets it for
// a null value; afterwards the variable has its old value again, or is absent
// again if it was.
//
//	ScopedEnvironment config("XDG_CONFIG_HOME", scratch.Path().c_str());
#ifndef SCOPED_ENVIRONMENT_H
#define SCOPED_ENVIRONMENT_H

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnvironment
{
public:
	ScopedEnvironment(const char* name, const char* value) : mName(name)
	{
		if (const char* old = getenv(name))
			mOld = old;
		_Set(name, value);
	}

	~ScopedEnvironment() { _Set(mName.c_str(), mOld ? mOld->c_str() : nullptr); }

	ScopedEnvironment(const ScopedEnvironment&) = delete;
	ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
	static void _Set(const char* name, const char* value)
	{
		if (value != nullptr)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}

	std::string mName;
	std::optional<std::string> mOld;
};

#endif // SCOPED_ENVIRONMENT_H
