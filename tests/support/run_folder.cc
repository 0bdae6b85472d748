// run_folder.cc - temporary run folders for runs of the built talmo.
#include "run_folder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace support {

namespace fs = std::filesystem;

namespace {

// Gives the owner every right on folder and each folder below it, from the
// top down, so that all of it can be removed. Symbolic links are not
// followed.
void Unlock(const fs::path& folder) {
  std::error_code ec;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->symlink_status(type_ec).type() == fs::file_type::directory) Unlock(it->path());
  }
}

}  // namespace

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

RunFolder::RunFolder(const std::string& prefix) {
  const char* tmp = getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  // A space would split the directory word into two command words.
  if (base.find(' ') != std::string::npos) base = "/tmp";
  std::string tmpl = base + "/" + prefix + "-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  root_ = tmpl;
  dir_ = root_ + "/run";
  fs::create_directory(dir_);
}

RunFolder::~RunFolder() {
  Unlock(root_);
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void RunFolder::Put(const std::string& name, const std::string& bytes) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + Path(name));
}

std::string RunFolder::Get(const std::string& name) const { return Slurp(Path(name)); }

bool RunFolder::Has(const std::string& name) const {
  struct stat st;
  return lstat(Path(name).c_str(), &st) == 0;
}

}  // namespace support
