// tests/support/child_process.h
//
// A second process that runs beside the test. The test program is started again with the
// name of a role in its environment; main() then plays that role instead of running the
// tests and exits with the role's result. A role is a fresh process (not a fork), so it
// shares nothing with the test but its GLIMMORA_HOME and what the role is told in its
// argument.
//
//   GLIMMORA_CHILD_ROLE(copy_data, [](const std::string& arg) { ...; return 0; });
//   int pid = StartChildRole("copy_data", "1234");
//   ... run the test's own message loop ...
//   EXPECT_EQ(WaitForChild(pid), 0);
#pragma once

#include <string>
#include <vector>

namespace glimmora::test {

using ChildRole = int (*)(const std::string& arg);

struct ChildRoleRegistration {
    ChildRoleRegistration(const char* name, ChildRole role);
};

#define GLIMMORA_CHILD_ROLE(name, body)                                                            \
    static ::glimmora::test::ChildRoleRegistration g_childRole_##name(#name, body)

// Starts this test program as `role` with `arg`; the child's process id, or -1.
int StartChildRole(const std::string& role, const std::string& arg);

// The same, started by a launcher: a program found on PATH that runs the rest of its command
// line in a setting of its own ({"dbus-run-session", "--"} gives the role a private session
// bus; an "env NAME=value ..." in front changes what the role and the launcher see).
int StartChildRoleUnder(
    const std::vector<std::string>& launcher, const std::string& role, const std::string& arg);

// Waits for the child and returns its exit code (128 + the signal number when it was
// killed, -1 for an unknown process).
int WaitForChild(int pid);

// Used by main(): plays the role this process was started for, if any, and returns true
// with its result in *code.
bool RunRequestedChildRole(int* code);

} // namespace glimmora::test
