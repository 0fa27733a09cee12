// Sets an environment variable for the servers started while it lives and restores it afterwards: the
// server reads its switches once, at start-up.
#ifndef KALVEX_TESTS_PROTOCOL_SUPPORT_SCOPED_VARIABLE_H
#define KALVEX_TESTS_PROTOCOL_SUPPORT_SCOPED_VARIABLE_H

#include <cstdlib>
#include <optional>
#include <string>

class ScopedVariable {
  public:
    explicit ScopedVariable(const char* name) : name(name) {
        if (const char* value = std::getenv(name)) previous = value;
        setenv(name, "", 1);
    }
    ~ScopedVariable() {
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name;
    std::optional<std::string> previous;
};

#endif
