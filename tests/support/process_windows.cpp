// Child processes on Windows, over temporary files for their standard
// streams. The child gets the parent's environment without any ZEPH_
// variable, plus the ones asked for: Windows programs need the system's own
// variables to start at all.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "process.hpp"

namespace zeph::testing {
namespace {

std::string temp_file(const std::string& contents) {
  char directory[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  // With 0 as its number GetTempFileNameA picks an unused name and creates the file, which is why
  // the streams are opened later with OPEN_EXISTING.
  if (GetTempPathA(sizeof directory, directory) == 0 || GetTempFileNameA(directory, "zph", 0, name) == 0) {
    throw std::runtime_error("cannot make a temporary file");
  }
  std::ofstream out(name, std::ios::binary);
  out << contents;
  if (!out.flush()) throw std::runtime_error("cannot write test input");
  return name;
}

// An owned, inheritable handle.
struct handle {
  HANDLE value = INVALID_HANDLE_VALUE;
  handle() = default;
  explicit handle(HANDLE h) : value(h) {}
  handle(const handle&) = delete;
  handle& operator=(const handle&) = delete;
  ~handle() {
    // Both values stand for "no handle": CreateFileA fails with INVALID_HANDLE_VALUE, while other
    // calls use null.
    if (value != INVALID_HANDLE_VALUE && value != nullptr) CloseHandle(value);
  }
};

HANDLE open_inheritable(const std::string& path, DWORD access, DWORD disposition) {
  // TRUE marks the handle inheritable; without it the child could not use the handle passed as its
  // standard stream.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A standard output that refuses every byte: the full device where wine
// maps the host's, else a pipe whose reading end is already closed.
HANDLE refusing_output() {
  const HANDLE full = open_inheritable("Z:\\dev\\full", GENERIC_WRITE, OPEN_EXISTING);
  if (full != INVALID_HANDLE_VALUE) return full;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
  CloseHandle(read_end);
  return write_end;
}

HANDLE output_for(const std::string& path) {
  // The path serves only as a marker here and is never opened under that name.
  if (path == full_device) return refusing_output();
  return open_inheritable(path, GENERIC_WRITE, OPEN_EXISTING);
}

// Quotes one argument so that the child's C runtime splits it back unchanged. Backslashes are held
// back until the next character shows whether they need doubling, which they do only before a
// quote.
std::string quoted(const std::string& arg) {
  std::string text = "\"";
  std::size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // For a\"b one backslash is pending at the quote, so 2 * 1 + 1 = 3 are written and then the
    // quote; before an ordinary character the count stays as it was.
    text.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    text += c;
  }
  text.append(2 * slashes, '\\');
  return text + "\"";
}

std::string command_line(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& arg : argv) line += (line.empty() ? "" : " ") + quoted(arg);
  return line;
}

// Builds the layout CreateProcessA expects: each NAME=VALUE ends in a zero and one more zero ends
// the block, as in A=1, 0, B=2, 0, 0. The system's own block is walked the same way, stopping at
// the empty entry.
std::string environment_block(const std::vector<std::string>& extra) {
  std::string block;
  char* strings = GetEnvironmentStringsA();
  for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
    if (std::strncmp(entry, "ZEPH_", 5) != 0) block.append(entry).push_back('\0');
  }
  FreeEnvironmentStringsA(strings);
  for (const auto& entry : extra) block.append(entry).push_back('\0');
  block.push_back('\0');
  return block;
}

int run_child(const std::vector<std::string>& argv, const process_options& options, HANDLE in, HANDLE out,
              HANDLE err) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION child{};
  // CreateProcessA takes the command line as a writable buffer, so it needs a string of its own.
  std::string line = command_line(argv);
  std::string environment = environment_block(options.env);
  if (!CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0, environment.data(), nullptr,
                      &startup, &child)) {
    // The same status the POSIX runner gives for a program that cannot be started.
    return 127;
  }
  // Owns both handles from here on, so they are closed on the throwing path too.
  handle process(child.hProcess), thread(child.hThread);
  DWORD status = 0;
  if (WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(child.hProcess, &status)) {
    throw std::runtime_error("cannot wait for the child");
  }
  // A child ended by an exception has its code as status, which turns negative here: 0xC0000005
  // becomes -1073741819.
  return static_cast<int>(status);
}

}  // namespace

// wine's own ntdll exports its version; Windows' does not.
platform current_platform() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  return wine ? platform::wine : platform::windows;
}

// Empty rather than null: null would mean a thread that merely has no such stack set.
std::optional<const void*> thread_alternate_stack() { return std::nullopt; }

std::string program_path(const std::string& name) { return std::string(ZEPH_BIN_DIR) + "/" + name + ".exe"; }

process_result run_process(const std::vector<std::string>& argv, const process_options& options) {
  if (options.unlimited_stack) return {125, "", ""};  // a Windows stack is fixed when the program is linked
  const std::string in_path = temp_file(options.stdin_text);
  const std::string out_path = options.stdout_path.empty() ? temp_file("") : options.stdout_path;
  const std::string err_path = temp_file("");
  process_result result;
  {
    // The inner block closes the parent's handles before collect_output runs; they were opened
    // without delete sharing, so removing the files while they are open would fail.
    handle in(open_inheritable(in_path, GENERIC_READ, OPEN_EXISTING));
    handle out(output_for(out_path));
    handle err(open_inheritable(err_path, GENERIC_WRITE, OPEN_EXISTING));
    if (in.value == INVALID_HANDLE_VALUE || out.value == INVALID_HANDLE_VALUE ||
        err.value == INVALID_HANDLE_VALUE) {
      // As in the POSIX runner, 126 reports a stream that could not be opened; the temporary files
      // are still collected and removed below.
      result.status = 126;
    } else {
      result.status = run_child(argv, options, in.value, out.value, err.value);
    }
  }
  collect_output(result, options, in_path, out_path, err_path);
  return result;
}

}  // namespace zeph::testing
