#pragma once

#include <cstdlib>
#include <string>

// Environment variables set and removed the same way on every system the tests run on.
namespace pellucora::testing_support {

inline void set_environment_variable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

inline void unset_environment_variable(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");  // an empty value removes the variable
#else
  ::unsetenv(name);
#endif
}

}  // namespace pellucora::testing_support
