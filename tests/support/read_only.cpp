/*
 * Strips the write bits from a folder tree, then finds out by trial whether a child process can
 * still write there. The constructor runs a small shell probe, through setpriv when root, and
 * keeps that command prefix only if the probe was stopped. Command puts the prefix before the
 * caller's argv.
 */
#include "tests/support/read_only.h"

#include <unistd.h>

#include <filesystem>

#include "tests/support/run_process.h"

namespace gctest {

namespace fs = std::filesystem;

namespace {

void SetWritable(const std::string& path, bool writable) {
  const auto bits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  const auto opts = writable ? fs::perm_options::add : fs::perm_options::remove;
  std::error_code ec;
  fs::permissions(path, bits, opts, ec);
  for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Changing a link's permissions would follow it to a target that may lie outside the folder.
    if (!it->is_symlink(ec)) fs::permissions(it->path(), bits, opts, ec);
  }
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(std::string path) : path_(std::move(path)) {
  SetWritable(path_, false);
  // setpriv drops the capability that lets root override file permissions, for the child.
  std::vector<std::string> prefix;
  if (geteuid() == 0) prefix = {"/usr/bin/setpriv", "--bounding-set=-dac_override", "--"};
  std::vector<std::string> probe = prefix;
  const std::string probe_file = path_ + "/.write-probe";
  probe.insert(probe.end(), {"/bin/sh", "-c", "echo probe-ran; : > '" + probe_file + "'"});
  ProcessResult r = RunProcess(probe, 20);
  std::error_code ec;
  // The printed marker proves that the shell ran; a setpriv that failed to start would leave no
  // file either. For an ordinary user the stored prefix is empty but set, which differs from
  // nullopt.
  if (r.out.find("probe-ran") != std::string::npos && !fs::exists(probe_file, ec))
    prefix_ = std::move(prefix);
  fs::remove(probe_file, ec);
}

ReadOnlyFolder::~ReadOnlyFolder() {
  SetWritable(path_, true);
}

std::optional<std::vector<std::string>> ReadOnlyFolder::Command(
    const std::vector<std::string>& argv) const {
  if (!prefix_) return std::nullopt;
  std::vector<std::string> full = *prefix_;
  full.insert(full.end(), argv.begin(), argv.end());
  return full;
}

}  // namespace gctest
