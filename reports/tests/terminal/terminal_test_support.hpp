#pragma once
// Helpers shared by the terminal tests: environment overrides, a pipe to capture what a
// terminal writes, scratch directories and descriptions compiled with the system's tic.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace terminal_test {

// Sets or unsets variables for one scope and restores the previous values afterwards.
class EnvGuard {
public:
  EnvGuard& set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
    return *this;
  }
  EnvGuard& unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
    return *this;
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

private:
  void remember(const std::string& name) {
    if (saved_.contains(name)) return;
    const char* value = std::getenv(name.c_str());
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// A pipe whose read end drains everything written so far.
class Pipe {
public:
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_ = fds[0];
    write_ = fds[1];
    ::fcntl(read_, F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    ::close(read_);
    if (write_ >= 0) ::close(write_);
  }
  int write_fd() const { return write_; }
  void close_read_end() {
    ::close(read_);
    read_ = -1;
  }
  std::string drain() {
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(read_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

private:
  int read_ = -1;
  int write_ = -1;
};

// A fresh directory under the test's temporary area.
inline std::filesystem::path scratch_dir(const std::string& stem) {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::path(testing::TempDir()) /
             (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Compiles terminfo source into a new database directory with tic (-x keeps extended
// capabilities) and returns the directory.
inline std::filesystem::path compile_with_tic(const std::string& source, bool extended = false) {
  const auto dir = scratch_dir("terminfo");
  write_file(dir / "source.ti", source);
  const std::string command = std::string("tic ") + (extended ? "-x " : "") + "-o '" + (dir / "db").string() + "' '" +
                              (dir / "source.ti").string() + "' 2>'" + (dir / "tic.log").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << read_file(dir / "tic.log");
  return dir / "db";
}

}  // namespace terminal_test
