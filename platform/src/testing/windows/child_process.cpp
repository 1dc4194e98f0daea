/*
 * Runs a child process to its end and gathers its output, exit code, times and peak memory, and
 * also locates programs on PATH and the running executable. A request becomes one quoted command
 * line, an environment block and a set of inheritable handles, which go to CreateProcessW. The
 * parent then closes its copies of the child's ends, drains the output pipes on threads while it
 * feeds the input, waits, and reads the figures from the process handle before closing it. Text
 * crosses to the wide system calls through widen and comes back through narrow.
 */
#include "testrun/platform/internal/child_process.hpp"

// The other system headers build on what <windows.h> defines.
#include <windows.h>

#include <psapi.h>

#include <filesystem>
#include <thread>

#include "os_error.hpp"
#include "testrun/platform/environment.hpp"
#include "wide.hpp"

namespace testrun::platform {
namespace {

// One argument as CommandLineToArgvW and the C runtime will split it again.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument needs its quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Backslashes are special only before a quote: one backslash and a quote become three
      // backslashes and a quote, which split back into the original two characters.
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      // Before any other character the held backslashes are literal and go out unchanged.
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::wstring command_line(const ChildRequest& request) {
  std::wstring line = quoted(widen(request.program));
  for (const auto& arg : request.arguments) line += L" " + quoted(widen(arg));
  return line;
}

// Each entry ends with a zero and one more zero ends the block. An empty list still yields two
// zeros, counting the string's own terminator.
std::wstring environment_block(const EnvironmentList& environment) {
  std::wstring block;
  for (const auto& [name, value] : environment) block += widen(name) + L"=" + widen(value) + L'\0';
  block += L'\0';
  return block;
}

// Nulls the caller's variable, so a second call does nothing and later null checks tell which ends
// are still open.
void close_handle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// A pipe whose end `inherited` (0 read, 1 write) the child gets.
bool open_pipe(HANDLE (&ends)[2], int inherited) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &attributes, 0)) return false;
  // Both ends start out inheritable. If the child also got the parent's end of its input pipe, it
  // would hold a writer itself and never see end of file.
  SetHandleInformation(ends[1 - inherited], HANDLE_FLAG_INHERIT, 0);
  return true;
}

HANDLE open_inheritable_file(const std::string& path) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  // Failure gives INVALID_HANDLE_VALUE, not null, so callers compare with that.
  return CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Blocks until the read fails, which happens once every copy of the pipe's write end is closed.
void drain(HANDLE pipe, std::string& into) {
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) into.append(buffer, read);
}

std::chrono::microseconds from_filetime(const FILETIME& time) {
  // FILETIME counts units of 100 nanoseconds in two halves, so 25,000,000 ticks become 2,500,000
  // microseconds.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return std::chrono::microseconds(ticks / 10);
}

}  // namespace

Expected<ChildResult, IoError> run_child(const ChildRequest& request) {
  if (request.output == ChildOutput::Terminal) {
    return Unexpected<IoError>(
        IoError{std::make_error_code(std::errc::not_supported), "a pseudo-terminal for a child is not available here"});
  }
  const auto start = std::chrono::steady_clock::now();
  HANDLE in[2] = {nullptr, nullptr};
  HANDLE out[2] = {nullptr, nullptr};
  HANDLE err[2] = {nullptr, nullptr};
  HANDLE out_file = nullptr;
  HANDLE err_file = nullptr;
  const auto fail = [&]() {
    // Read before the handles are closed, since those calls may change the last error.
    IoError error = last_os_error();
    for (HANDLE* handle : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1], &out_file, &err_file}) {
      close_handle(*handle);
    }
    return Unexpected<IoError>(std::move(error));
  };
  const bool inherit = request.output == ChildOutput::Inherit;
  if (!inherit && !open_pipe(in, 0)) return fail();
  const bool output_pipe = request.output == ChildOutput::Pipe || request.output == ChildOutput::BrokenPipe;
  if (output_pipe && !open_pipe(out, 1)) return fail();
  if (request.output == ChildOutput::File &&
      (out_file = open_inheritable_file(request.output_path)) == INVALID_HANDLE_VALUE) {
    return fail();
  }
  // An error file takes the place of the error pipe, and result.err then stays empty.
  if (!request.error_path.empty()) {
    if ((err_file = open_inheritable_file(request.error_path)) == INVALID_HANDLE_VALUE) return fail();
  } else if (!inherit && !open_pipe(err, 1)) {
    return fail();
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  if (inherit) {
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  } else {
    startup.hStdInput = in[0];
    startup.hStdOutput = output_pipe ? out[1] : request.output == ChildOutput::File ? out_file : nullptr;
    startup.hStdError = err_file != nullptr ? err_file : err[1];
  }
  // The reader goes before the child exists, so that even its first write finds it gone.
  if (request.output == ChildOutput::BrokenPipe) close_handle(out[0]);
  // A named, writable string, because CreateProcessW may modify the command line it is given.
  std::wstring line = command_line(request);
  std::wstring environment = environment_block(request.environment);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(widen(request.program).c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), nullptr, &startup, &process)) {
    return fail();
  }
  CloseHandle(process.hThread);
  // While the parent kept a write end open, the drains below would never finish, even after the
  // child's exit.
  close_handle(in[0]);
  close_handle(out[1]);
  close_handle(err[1]);
  close_handle(out_file);
  close_handle(err_file);

  ChildResult result;
  std::thread out_reader;
  std::thread err_reader;
  // Both readers start before the input is written: a child blocked on a full output pipe would
  // stop reading its input, and both sides would wait for ever.
  if (out[0] != nullptr) out_reader = std::thread([&] { drain(out[0], result.out); });
  if (err[0] != nullptr) err_reader = std::thread([&] { drain(err[0], result.err); });
  if (in[1] != nullptr) {
    DWORD written = 0;
    if (!request.input.empty()) {
      (void)WriteFile(in[1], request.input.data(), static_cast<DWORD>(request.input.size()), &written, nullptr);
    }
    // Closing gives the child end of file on its input, also when there was nothing to write.
    close_handle(in[1]);
  }
  const DWORD wait_ms = request.timeout ? static_cast<DWORD>(request.timeout->count()) : INFINITE;
  if (WaitForSingleObject(process.hProcess, wait_ms) == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, 1);
    // Termination is only requested above; the exit code and times are final once the process has
    // really ended.
    WaitForSingleObject(process.hProcess, INFINITE);
    result.timed_out = true;
  }
  // The joins come before the pipe handles are closed and the result returned, as the threads use
  // both.
  if (out_reader.joinable()) out_reader.join();
  if (err_reader.joinable()) err_reader.join();
  close_handle(out[0]);
  close_handle(err[0]);
  result.wall_time = std::chrono::steady_clock::now() - start;

  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.exit_code = static_cast<int>(code);
  // abort() ends with 3, the fail-fast mechanism with STATUS_STACK_BUFFER_OVERRUN.
  result.aborted = code == 3 || code == 0xC0000409U;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user)) {
    result.user_time = from_filetime(user);
    result.system_time = from_filetime(kernel);
  }
  PROCESS_MEMORY_COUNTERS memory{};
  if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
    result.peak_rss_kib = memory.PeakWorkingSetSize / 1024;
  CloseHandle(process.hProcess);
  return result;
}

std::string run_in_copy(const std::function<void()>&, bool) {
  // There is no copy of a running process here; callers that need one say so.
  return {};
}

// The first match wins, by folder and then by extension: with PATHEXT ".COM;.EXE", "tool" is tried
// as tool.COM and tool.EXE in one folder before the next. Without PATHEXT only .EXE is tried.
std::optional<std::string> find_program(std::string_view name) {
  const std::optional<std::string> path = env_var("PATH");
  if (!path) return std::nullopt;
  const std::optional<std::string> extensions = env_var("PATHEXT");
  std::string_view rest = *path;
  while (true) {
    const auto separator = rest.find(';');
    // At the last folder separator is npos, and substr then takes all that is left.
    const std::filesystem::path dir(widen(rest.substr(0, separator)));
    std::string_view exts = extensions ? std::string_view(*extensions) : std::string_view(".EXE");
    for (;;) {
      const auto next = exts.find(';');
      const std::filesystem::path candidate = dir / widen(std::string(name) + std::string(exts.substr(0, next)));
      if (std::filesystem::is_regular_file(candidate)) return narrow(candidate.native());
      if (next == std::string_view::npos) break;
      exts.remove_prefix(next + 1);
    }
    if (separator == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(separator + 1);
  }
}

std::string current_executable() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  return length == 0 ? std::string() : narrow(std::wstring_view(path, length));
}

}  // namespace testrun::platform
