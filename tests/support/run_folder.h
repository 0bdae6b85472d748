// run_folder.h - what both harnesses that run the built talmo share: the
// temporary folder a run starts in. What a run is checked against is in
// expected.h.
#ifndef TALMO_TESTS_SUPPORT_RUN_FOLDER_H
#define TALMO_TESTS_SUPPORT_RUN_FOLDER_H

#include <string>

namespace support {

// Every byte of a file; throws when it cannot be read.
std::string Slurp(const std::string& path);

// A temporary folder for runs, removed with everything in it (read-only
// folders too) when it goes. Files a harness keeps out of the run's sight,
// such as its standard output, go beside it.
class RunFolder {
 public:
  // prefix names the folder in the temporary directory, e.g. "talmo-e2e".
  explicit RunFolder(const std::string& prefix);
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // A file beside the folder, not in it.
  std::string Beside(const std::string& name) const { return root_ + "/" + name; }

  // Put and Get throw when the file cannot be written or read.
  void Put(const std::string& name, const std::string& bytes) const;
  std::string Get(const std::string& name) const;
  // Whether anything, a dangling symbolic link too, has this name.
  bool Has(const std::string& name) const;

 private:
  std::string root_;  // holds dir_ and the files beside it
  std::string dir_;   // the folder runs start in
};

}  // namespace support

#endif  // TALMO_TESTS_SUPPORT_RUN_FOLDER_H
