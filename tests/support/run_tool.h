// tests/support/run_tool.h
//
// Runs an outside program (pdfinfo, pdftoppm, cupsd, lpadmin...) the way a test checks its
// output with tools no one here wrote: argv as given, no shell, stdout and stderr captured.
#pragma once

#include <string>
#include <vector>

namespace glimmora::test {

// The program's exit code (128 + signal when killed), or -1 when it could not be started;
// what it wrote to stdout and stderr goes to *output when given.
int RunTool(const std::vector<std::string>& argv, std::string* output = nullptr);
// The same for a tool whose stdout is data (gsf cat): only stdout goes to *output, and what
// it says on stderr is dropped.
int RunToolForData(const std::vector<std::string>& argv, std::string* output = nullptr);

// The full path of a program on PATH (or in /usr/sbin and /sbin, where system daemons and
// their tools live); empty when there is none.
std::string FindTool(const std::string& name);
// Whether FindTool finds it.
bool HaveTool(const std::string& name);

} // namespace glimmora::test

namespace glimmora::test {

// The value of a "Key: value" line of a tool's output (pdfinfo's), trimmed; empty when absent.
std::string ToolField(const std::string& output, const std::string& key);

} // namespace glimmora::test
